// A container's content type narrowed by its directory: the entries of a ZIP archive, the root of
// an OLE2 compound file.
#include <string_view>

#include "content/content_type.h"
#include "structure/container_kind.h"
#include "structure/ole_directory.h"
#include "structure/zip_directory.h"

namespace peruton {

namespace {

constexpr std::string_view kZipLocalHeader("PK\x03\x04", 4);
constexpr std::string_view kZipEmptyEnd("PK\x05\x06", 4);
constexpr std::string_view kOleSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// Takes the kind the directory named, when the database knows it, as the content type.
void TakeKind(const ContentDatabase& database, ContainerKind kind, ContentType& content) {
  content.container_read = true;
  if (kind.mime.empty() || kind.mime == content.mime) {
    content.container_evidence = std::move(kind.evidence);
    return;
  }
  std::string description = database.Description(kind.mime);
  if (description.empty()) return;  // a type this database does not have
  content.mime = std::move(kind.mime);
  content.description = std::move(description);
  content.weak = false;
  content.from_signature = true;
  content.container_evidence = std::move(kind.evidence);
}

}  // namespace

void NarrowByDirectory(const ContentDatabase& database, std::string_view head, InputFile& file,
                       ContentType& content) {
  if (!content.Known()) return;
  const bool zip = head.starts_with(kZipLocalHeader) || head.starts_with(kZipEmptyEnd);
  if (zip && database.Inherits(content.mime, "application/zip")) {
    Result<ZipDirectory, Damage> directory = ReadZipDirectory(file);
    if (!directory) {
      content.container_damage = directory.Error().reason;
      return;
    }
    TakeKind(database, ZipKind(file, *directory), content);
  } else if (head.starts_with(kOleSignature) &&
             database.Inherits(content.mime, "application/x-ole-storage")) {
    Result<OleDirectory, Damage> directory = ReadOleDirectory(file);
    if (!directory) {
      content.container_damage = directory.Error().reason;
      return;
    }
    TakeKind(database, OleKind(*directory), content);
  }
}

}  // namespace peruton
