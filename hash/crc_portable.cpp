// Portable CRC kernels: the byte-at-a-time reference and slicing-by-8.
#include <bit>
#include <cstring>

#include "hash/crc_kernels.h"
#include "hash/crc_tables.h"

namespace peruton::crc {
namespace {

template <typename Crc>
typename Crc::Register Bytewise(typename Crc::Register reg, const std::uint8_t* data,
                                std::size_t n) {
  const auto& table = Crc::kSlices[0];
  for (std::size_t i = 0; i < n; ++i) {
    reg = static_cast<typename Crc::Register>((reg >> 8) ^ table[(reg ^ data[i]) & 0xFF]);
  }
  return reg;
}

std::uint64_t LoadLE64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The register sits in the low bits of the next eight message bytes read as a little-endian
// word; each byte then indexes the table that shifts it over the bytes that follow it.
template <typename Crc>
typename Crc::Register Slice8(typename Crc::Register reg, const std::uint8_t* data, std::size_t n) {
  const auto& t = Crc::kSlices;
  std::uint64_t r = reg;
  while (n >= 8) {
    const std::uint64_t v = LoadLE64(data) ^ r;
    r = t[7][v & 0xFF] ^ t[6][v >> 8 & 0xFF] ^ t[5][v >> 16 & 0xFF] ^ t[4][v >> 24 & 0xFF] ^
        t[3][v >> 32 & 0xFF] ^ t[2][v >> 40 & 0xFF] ^ t[1][v >> 48 & 0xFF] ^ t[0][v >> 56];
    data += 8;
    n -= 8;
  }
  return Bytewise<Crc>(static_cast<typename Crc::Register>(r), data, n);
}

}  // namespace

std::uint16_t Crc16Bytewise(std::uint16_t reg, const std::uint8_t* data, std::size_t n) {
  return Bytewise<Crc16>(reg, data, n);
}
std::uint32_t Crc32Bytewise(std::uint32_t reg, const std::uint8_t* data, std::size_t n) {
  return Bytewise<Crc32>(reg, data, n);
}
std::uint16_t Crc16Slice8(std::uint16_t reg, const std::uint8_t* data, std::size_t n) {
  return Slice8<Crc16>(reg, data, n);
}
std::uint32_t Crc32Slice8(std::uint32_t reg, const std::uint8_t* data, std::size_t n) {
  return Slice8<Crc32>(reg, data, n);
}

}  // namespace peruton::crc
