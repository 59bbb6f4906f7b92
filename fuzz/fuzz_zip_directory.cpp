// The ZIP directory reader, its entries' bytes and the kind told from them, over arbitrary bytes.
// Damage is expected; a crash, an out-of-bounds access or a result that contradicts itself is a
// finding.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/memory_fs.h"
#include "structure/container_kind.h"
#include "structure/zip_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peruton;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::MemoryFileSystem files("/fuzz/input.zip", bytes);
  Result<std::unique_ptr<InputFile>> opened = files.Open("/fuzz/input.zip");
  if (!opened) std::abort();
  InputFile& file = **opened;
  Result<ZipDirectory, Damage> read = ReadZipDirectory(file);
  if (!read) {
    if (read.Error().reason.empty()) std::abort();
    return 0;
  }
  const ZipDirectory& directory = *read;
  // The archive lies within the file: its start past the shift, its end past its start.
  if (directory.entries.size() > kMaxZipEntries) std::abort();
  if (directory.shift > directory.archive_start || directory.archive_start > directory.end ||
      directory.end > size) {
    std::abort();
  }
  for (const ZipEntry& entry : directory.entries) {
    // Each entry's header and data lie between the archive's start and its end.
    const std::uint64_t at = entry.local_offset + directory.shift;
    if (at < directory.archive_start || at + 30 + entry.compressed_size > directory.end) {
      std::abort();
    }
  }
  constexpr std::size_t kLimit = 1 << 16;
  const std::size_t n = std::min<std::size_t>(directory.entries.size(), 8);
  for (std::size_t i = 0; i < n; ++i) {
    const ZipEntry& entry = directory.entries[i];
    Result<std::string, Damage> bytes_of = ReadZipEntry(file, directory, entry, kLimit);
    if (bytes_of) {
      if (bytes_of->size() > kLimit || bytes_of->size() != entry.uncompressed_size) std::abort();
    } else if (bytes_of.Error().reason.empty()) {
      std::abort();
    }
  }
  // A kind comes with the entries that tell it, and they are the archive's.
  const ContainerKind kind = ZipKind(file, directory);
  if (kind.mime.empty() != kind.evidence.empty()) std::abort();
  for (const std::string& name : kind.evidence) {
    if (std::none_of(directory.entries.begin(), directory.entries.end(),
                     [&](const ZipEntry& e) { return e.name == name; })) {
      std::abort();
    }
  }
  return 0;
}
