// Reads the first bytes of a file and names its kind, its size and its dump.
#include "inspect/header.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "inspect/dump.h"

namespace peruton {

HeaderRead HeaderInspector::ReadHeader(const std::string& path, bool keep_open,
                                       FileHead* prefetched) {
  HeaderRead read;
  const PathLookup& found = read.lookup = prefetched ? prefetched->lookup : files_.Lookup(path);
  // A path that could not be examined may well be there: it is an error, not a missing file.
  read.exists = found.regular_file || found.error_number != 0;
  if (found.error_number != 0) {
    read.error = FileError(OpenErrorText(path), found.error_number);
    return read;
  }
  if (!found.regular_file) return read;
  try {
    read.error = Classify(path, keep_open, read, prefetched);
  } catch (const std::exception& e) {  // memory running out in an AVI walk
    read.error = FileError(e.what(), 0);
  }
  return read;
}

std::optional<FileError> HeaderInspector::Classify(const std::string& path, bool keep_open,
                                                   HeaderRead& read, FileHead* prefetched) {
  char buffer[kKeptHeadBytes];
  // No other program may open the file while its header is read.
  Result<std::unique_ptr<InputFile>> unshared =
      prefetched && prefetched->opened ? std::move(*prefetched->opened) : files_.OpenUnshared(path);
  if (!unshared) return unshared.Error();
  std::unique_ptr<InputFile> file = *std::move(unshared);
  read.size = static_cast<std::int64_t>(file->Size());
  const std::size_t n = static_cast<std::size_t>(
      std::min<std::uint64_t>(file->Size(), keep_open ? kKeptHeadBytes : kHeaderSize));
  if (n > 0) {
    if (std::optional<FileError> error = ReadExact(*file, buffer, n)) return error;
  }
  std::string head;
  if (keep_open) {
    // Others may read the file again from here on, as they may while it is digested; on a host
    // that opens it again, the next reader starts at the beginning.
    Result<std::unique_ptr<InputFile>> shared = files_.Reshare(std::move(file), path);
    if (!shared) return shared.Error();
    file = *std::move(shared);
    if (file->Position() == n) head.assign(buffer, n);
  }
  const std::string_view header(buffer, std::min(n, kHeaderSize));
  if (build_dump_) read.dump = BuildDump(header);

  // The file is kept before the classification, which may fail, so that a caller still has
  // the header's open then; an AVI walk reads that same open file.
  InputFile& open = *file;
  if (keep_open) read.opened = OpenedFile{std::move(file), std::move(head)};
  Result<std::optional<HeaderKind>> kind = IdentifyHeader(path, header, &open);
  if (!kind) return kind.Error();
  if (*kind) {
    read.recognised = true;
    read.type_code = std::move((*kind)->code);
    read.description = std::move((*kind)->description);
  }
  return std::nullopt;
}

}  // namespace peruton
