// Header inspection of an arbitrary file: read the header, dump it, classify it (and walk the
// header list of anything that looks like AVI). Errors raised for the file are expected; a crash,
// an out-of-bounds access or any other exception is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/memory_fs.h"
#include "inspect/header.h"
#include "riff/driver_sources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  peruton::fuzz::MemoryFileSystem files("/fuzz/input.avi", bytes);
  // No catalogue files exist in the memory file system: the walk runs with empty lists.
  peruton::FileDriverSource no_drivers("/fuzz/drivers.txt", files);
  peruton::AviInspector riff(no_drivers, files, "/fuzz/");
  peruton::HeaderInspector inspector(riff, files);
  std::string dump, code, description;
  std::int64_t file_size = -1;
  try {
    bool recognised = inspector.ReadHeader("/fuzz/input.avi", dump, code, description, file_size);
    if (recognised && (code.empty() || description.empty())) std::abort();
    if (!recognised && (!code.empty() || !description.empty())) std::abort();
    std::size_t n = size < 1024 ? size : 1024;
    if (dump.size() != n / 16 * 69 + n % 16 * 3) std::abort();
  } catch (const peruton::FileError&) {
  }
  if (file_size != static_cast<std::int64_t>(size)) std::abort();
  return 0;
}
