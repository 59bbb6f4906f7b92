// What kind of file an inspection found, for --only and --fail-on.
#pragma once

#include <optional>
#include <string_view>

#include "view/file_inspection.h"

namespace peruton {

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
  // Data follows the end of the format the file begins with. Beside the kinds above too.
  kTrailing = 128,
};
using KindSet = unsigned;  // an OR of FileKind values; 0 is the empty set

FileKind KindOf(const FileInspection& record);
// True when `record` is of a kind in `set`: its kind, disguised, or with trailing data.
bool OfKinds(KindSet set, const FileInspection& record);
inline bool Contains(KindSet set, FileKind kind) {
  return (set & static_cast<unsigned>(kind)) != 0;
}

// Parses "mismatch,missing" into a set; nothing when a name is unknown or the list is empty.
std::optional<KindSet> ParseKinds(std::string_view names);

}  // namespace peruton
