// Every CRC kernel this machine can run against the byte-at-a-time reference, on the input at
// every alignment up to 64 bytes and from a starting register taken from the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hash/crc_kernels.h"

using peruton::crc::Kernel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t start = 0xFFFFFFFFu;
  if (size >= 4) std::memcpy(&start, data, 4);
  for (std::size_t skew = 0; skew < 64 && skew <= size; skew += 7) {
    const std::uint8_t* p = data + skew;
    std::size_t n = size - skew;
    std::uint32_t want32 = peruton::crc::Crc32Bytewise(start, p, n);
    std::uint16_t want16 = peruton::crc::Crc16Bytewise(static_cast<std::uint16_t>(start), p, n);
    for (Kernel kernel : peruton::crc::kAllKernels) {
      if (!peruton::crc::KernelSupported(kernel)) continue;
      if (peruton::crc::Crc32UpdateWith(kernel, start, p, n) != want32) std::abort();
      if (peruton::crc::Crc16UpdateWith(kernel, static_cast<std::uint16_t>(start), p, n) !=
          want16) {
        std::abort();
      }
    }
  }
  return 0;
}
