// Reads the first bytes of a file and names its kind, its size and its dump.
#include "inspect/header.h"

#include <memory>
#include <utility>

#include "inspect/dump.h"

namespace peruton {

bool HeaderInspector::ReadHeader(const std::string& path, std::string& dump, std::string& type_code,
                                 std::string& type_description, std::int64_t& size, bool* exists,
                                 OpenedFile* keep) {
  dump.clear();
  type_code.clear();
  type_description.clear();
  size = 0;
  if (keep) *keep = OpenedFile();
  const PathLookup found = files_.Lookup(path);
  // A path that could not be examined may well be there: it is an error, not a missing file.
  if (exists) *exists = found.regular_file || found.error_number != 0;
  if (found.error_number != 0) throw FileError(OpenErrorText(path), found.error_number);
  if (!found.regular_file) return false;

  char buffer[kHeaderSize];
  // No other program may open the file while its header is read.
  std::unique_ptr<InputFile> file = files_.OpenUnshared(path);
  size = static_cast<std::int64_t>(file->Size());
  const std::size_t n =
      file->Size() < kHeaderSize ? static_cast<std::size_t>(file->Size()) : kHeaderSize;
  if (n > 0) ReadExact(*file, buffer, n);
  std::string head;
  if (keep) {
    // Others may read the file again from here on, as they may while it is digested; on a host
    // that opens it again, the next reader starts at the beginning.
    file = files_.Reshare(std::move(file), path);
    if (file->Position() == n) head.assign(buffer, n);
  }
  std::string_view header(buffer, n);
  if (build_dump_) {
    std::string built;
    BuildDump(header, built);
    dump = std::move(built);
  }

  // The file is kept before the classification, which may raise, so that a caller still has
  // the header's open then; an AVI walk reads that same open file.
  if (keep) *keep = OpenedFile{std::move(file), std::move(head)};
  InputFile& open = keep ? *keep->file : *file;
  std::string code, description;
  if (!IdentifyHeader(path, header, code, description, &open)) return false;
  type_code = std::move(code);
  type_description = std::move(description);
  return true;
}

}  // namespace peruton
