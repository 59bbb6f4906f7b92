// Carry-less-multiply folding of a reflected CRC in 512-bit registers. Included only by the
// files compiled with the AVX-512 and VPCLMULQDQ flags.
#pragma once

#include "hash/crc_fold_sse.h"

namespace peruton::crc {
namespace {

inline __m512i Fold512(__m512i lanes, __m512i constants, __m512i next) {
  const __m512i high = _mm512_clmulepi64_epi128(lanes, constants, 0x00);
  const __m512i low = _mm512_clmulepi64_epi128(lanes, constants, 0x11);
  return _mm512_ternarylogic_epi64(high, low, next, 0x96);  // three-way XOR
}

inline __m512i Load512(const std::uint8_t* p) {
  return _mm512_loadu_si512(p);
}

// The 128-bit folding constants in each of the four lanes. (The masked forms of broadcast and
// extract are used because the plain ones trip a false uninitialised warning in g++ 12.)
template <typename Crc, int Bits>
inline __m512i FoldConstants512() {
  return _mm512_maskz_broadcast_i32x4(0xFFFF, FoldConstants<Crc, Bits>());
}

// The register after `data`, sixteen 128-bit lanes folded 256 bytes at a time; shorter inputs
// go to `shorter`.
template <typename Crc, typename Shorter, typename Tail>
inline typename Crc::Register FoldVpclmul(typename Crc::Register reg, const std::uint8_t* data,
                                          std::size_t n, Shorter shorter, Tail tail) {
  if (n < 256) return shorter(reg, data, n);
  const __m512i k2048 = FoldConstants512<Crc, 2048>();
  const __m512i k512 = FoldConstants512<Crc, 512>();
  __m512i z0 = _mm512_xor_si512(Load512(data),
                                _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(reg))));
  __m512i z1 = Load512(data + 64);
  __m512i z2 = Load512(data + 128);
  __m512i z3 = Load512(data + 192);
  data += 256;
  n -= 256;
  while (n >= 256) {
    z0 = Fold512(z0, k2048, Load512(data));
    z1 = Fold512(z1, k2048, Load512(data + 64));
    z2 = Fold512(z2, k2048, Load512(data + 128));
    z3 = Fold512(z3, k2048, Load512(data + 192));
    data += 256;
    n -= 256;
  }
  z1 = Fold512(z0, k512, z1);
  z2 = Fold512(z1, k512, z2);
  z3 = Fold512(z2, k512, z3);
  while (n >= 64) {
    z3 = Fold512(z3, k512, Load512(data));
    data += 64;
    n -= 64;
  }
  const __m128i k128 = FoldConstants<Crc, 128>();
  __m128i x = _mm512_maskz_extracti32x4_epi32(0xF, z3, 0);
  x = Fold128(x, k128, _mm512_maskz_extracti32x4_epi32(0xF, z3, 1));
  x = Fold128(x, k128, _mm512_maskz_extracti32x4_epi32(0xF, z3, 2));
  x = Fold128(x, k128, _mm512_maskz_extracti32x4_epi32(0xF, z3, 3));
  return Fold16AndFinish<Crc>(x, data, n, tail);
}

}  // namespace
}  // namespace peruton::crc
