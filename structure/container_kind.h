// The kind of a ZIP or OLE2 container told from its directory: the file-type database's own type
// for an OOXML, ODF, EPUB, Java or Android archive, a Word or Excel 97-2003 file, an MSI package...
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "structure/ole_directory.h"
#include "structure/zip_directory.h"

namespace peruton {

struct ContainerKind {
  // The MIME type the directory shows, empty for a container of none of the kinds told here.
  std::string mime;
  // The entries (or the root CLSID) that decided, for --explain: "META-INF/MANIFEST.MF".
  std::vector<std::string> evidence;
};

// The kind of the archive whose directory is `directory`. Entry names decide; a stored
// `mimetype` entry and [Content_Types].xml are read (the latter inflated, within a small limit)
// only where the names leave the kind open.
ContainerKind ZipKind(InputFile& file, const ZipDirectory& directory);

// The kind of the compound file whose directory is `directory`, by its root's entries and CLSID.
ContainerKind OleKind(const OleDirectory& directory);

// True for a type that ZipKind or OleKind names whenever its parts are there: a container read
// whole that was not named so is not of that type.
bool ContainerTells(std::string_view mime);

}  // namespace peruton
