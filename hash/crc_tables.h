// Lookup tables and folding constants of the two reflected CRCs, generated at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace peruton::crc {

// A reflected CRC of `Width` bits (at most 32) whose register runs least significant bit first.
// `Reflected` is the polynomial in reflected form; `Normal` is the same polynomial written most
// significant bit first without its x^Width term.
template <typename Reg, int Width, std::uint32_t Reflected, std::uint32_t Normal>
struct ReflectedCrc {
  using Register = Reg;
  static constexpr int kWidth = Width;

  // Entry k of slice s is the register after byte k followed by s zero bytes, starting from 0.
  // Slice 0 is the byte-at-a-time table.
  static constexpr std::array<std::array<Reg, 256>, 8> MakeSlices() {
    std::array<std::array<Reg, 256>, 8> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ Reflected : c >> 1;
      t[0][i] = static_cast<Reg>(c);
    }
    for (std::size_t s = 1; s < 8; ++s) {
      for (std::size_t i = 0; i < 256; ++i) {
        const Reg prev = t[s - 1][i];
        t[s][i] = static_cast<Reg>((prev >> 8) ^ t[0][prev & 0xFF]);
      }
    }
    return t;
  }
  static constexpr std::array<std::array<Reg, 256>, 8> kSlices = MakeSlices();

  // x^n mod P, reflected into the 64-bit lane layout that carry-less multiplication uses here:
  // bit i of the lane holds the coefficient of x^(63-i). A product of two such lanes is the
  // reflected 128-bit product times x, so folding a 64-bit half across a distance of D bits
  // multiplies by XPowMod(D + 63) or XPowMod(D - 1) rather than x^(D + 64) and x^D.
  static constexpr std::uint64_t XPowMod(int n) {
    std::uint64_t r = 1;
    const std::uint64_t top = std::uint64_t{1} << Width;
    for (int i = 0; i < n; ++i) {
      r <<= 1;
      if (r & top) r ^= top | Normal;
    }
    std::uint64_t lane = 0;
    for (int d = 0; d < Width; ++d) {
      if (r >> d & 1) lane |= std::uint64_t{1} << (63 - d);
    }
    return lane;
  }
};

// CRC-16/MCRF4XX: width 16, polynomial 0x1021 (reflected 0x8408), initial value 0xFFFF,
// input and output reflected, no final XOR; check value (CRC of "123456789") 0x6F91.
using Crc16 = ReflectedCrc<std::uint16_t, 16, 0x8408u, 0x1021u>;
static_assert(Crc16::kSlices[0][1] == 0x1189 && Crc16::kSlices[0][2] == 0x2312 &&
              Crc16::kSlices[0][128] == 0x8408 && Crc16::kSlices[0][255] == 0x0F78);

// CRC-32/ISO-HDLC: width 32, polynomial 0x04C11DB7 (reflected 0xEDB88320), initial value
// 0xFFFFFFFF, input and output reflected, final XOR 0xFFFFFFFF; check value 0xCBF43926.
using Crc32 = ReflectedCrc<std::uint32_t, 32, 0xEDB88320u, 0x04C11DB7u>;
static_assert(Crc32::kSlices[0][1] == 0x77073096 && Crc32::kSlices[0][2] == 0xEE0E612C &&
              Crc32::kSlices[0][128] == 0xEDB88320 && Crc32::kSlices[0][255] == 0x2D02EF8D);

}  // namespace peruton::crc
