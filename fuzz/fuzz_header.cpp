// Header inspection of an arbitrary file: read the header, dump it, classify it (and walk the
// header list of anything that looks like AVI). Errors of the file are expected in the result; a
// crash, an out-of-bounds access or a result that contradicts itself is a finding.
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
  const peruton::HeaderRead read = inspector.ReadHeader("/fuzz/input.avi");
  if (read.recognised && (read.type_code.empty() || read.description.empty())) std::abort();
  if (!read.recognised && (!read.type_code.empty() || !read.description.empty())) std::abort();
  if (read.size != static_cast<std::int64_t>(size)) std::abort();
  if (!read.error) {
    const std::size_t n = size < 1024 ? size : 1024;
    if (read.dump.size() != n / 16 * 69 + n % 16 * 3) std::abort();
  }
  return 0;
}
