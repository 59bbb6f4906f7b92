// One file's inspection as the command line reports it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/digest.h"
#include "inspect/header.h"
#include "view/name_content.h"

namespace peruton {

struct FileRecord {
  std::string path;  // as given
  std::string name;  // the file-name cell
  std::string ext;   // dot included, case kept
  bool exists = false;
  std::int64_t size = 0;
  std::string size_text;
  bool recognised = false;
  std::string type_code;
  std::string description;
  std::optional<bool> ext_matches = false;  // none for standard input, which has no name
  std::string dump;                         // CP932 bytes
  std::string digest_cell = " ";       // the analysis list's digest cell: a blank when not digested
  std::optional<DigestResult> digest;  // present when digests were asked for
  std::optional<std::string> error;
  int error_number = 0;  // the system's error number behind `error`, 0 when none
  OpenedFile opened;     // the file its header was read from, when kept open for the digest
  // The content type and the name's judgement, when asked for (--content, or disguised among
  // the kinds of --only or --fail-on); an error row keeps them when its header was read.
  bool content_asked = false;
  NameContent content;
};

// What a file turned out to be, for --only and --fail-on; each is one bit of a KindSet.
// kNoVerdict has no name there, so no --only or --fail-on list holds it.
enum class FileKind : unsigned {
  kMismatch = 1,      // recognised, the extension disagrees
  kMatch = 2,         // recognised, the extension agrees
  kUnrecognised = 4,  // read, kind not named
  kError = 8,         // could not be opened or read
  kMissing = 16,      // no regular file at the path
  kNoVerdict = 32,    // recognised standard input: no name, so no extension to agree or not
  // The content type is known and the name's extension stands for no type related to it. Beside
  // the kinds above, not one of them: a file can be a match and disguised.
  kDisguised = 64,
};
using KindSet = unsigned;  // an OR of FileKind values; 0 is the empty set

FileKind KindOf(const FileRecord& record);
// True when `record` is of a kind in `set`: its kind, or disguised.
bool OfKinds(KindSet set, const FileRecord& record);
inline bool Contains(KindSet set, FileKind kind) {
  return (set & static_cast<unsigned>(kind)) != 0;
}

// Parses "mismatch,missing" into a set. False when a name is unknown or the list is empty.
bool ParseKinds(std::string_view names, KindSet& kinds);

// Inspects the file at `path`. An open or read error is kept in `error` (and its error number)
// with the file's real size (taken from the directory entry when the open itself failed); it is
// never recognised. With `keep_open` a file whose header was read stays open in `opened`. With
// `content` the content type and the name's judgement are filled in too.
FileRecord InspectRecord(HeaderInspector& inspector, const std::string& path,
                         bool keep_open = false, bool content = false);

// Makes a record whose digest failed an error row with the failure's text and error number,
// unless it is one already.
void TakeDigestFailure(FileRecord& record);

}  // namespace peruton
