// Carry-less-multiply folding of a reflected CRC in 128-bit lanes. Included only by the files
// compiled with -msse4.1 -mpclmul.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace peruton::crc {
// Internal linkage: the files built with AVX-512 flags include these helpers too, and the linker
// must never hand their AVX-512 copies to the kernels that run on CPUs without AVX-512.
namespace {

// Constants to fold a 128-bit lane across `Bits` bits, computed at compile time: low half for the
// lane's first 64 bits (the higher-degree ones), high half for its last 64.
template <typename Crc, int Bits>
inline __m128i FoldConstants() {
  constexpr std::uint64_t kFirst = Crc::XPowMod(Bits + 63);
  constexpr std::uint64_t kLast = Crc::XPowMod(Bits - 1);
  return _mm_set_epi64x(static_cast<long long>(kLast), static_cast<long long>(kFirst));
}

// lane * x^bits + next, kept congruent modulo the polynomial and within 128 bits.
inline __m128i Fold128(__m128i lane, __m128i constants, __m128i next) {
  const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

inline __m128i Load128(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Finishes a fold: the lane is a 16-byte message congruent to everything folded into it, so its
// CRC from a zero register is the register of the whole; the rest goes through `tail`.
template <typename Crc, typename Tail>
inline typename Crc::Register FinishFold(__m128i lane, const std::uint8_t* rest, std::size_t n,
                                         Tail tail) {
  alignas(16) std::uint8_t bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), lane);
  return tail(tail(0, bytes, 16), rest, n);
}

// Folds 16-byte lanes from `data` into `lane` while 16 bytes remain, then finishes.
template <typename Crc, typename Tail>
inline typename Crc::Register Fold16AndFinish(__m128i lane, const std::uint8_t* data, std::size_t n,
                                              Tail tail) {
  const __m128i k128 = FoldConstants<Crc, 128>();
  while (n >= 16) {
    lane = Fold128(lane, k128, Load128(data));
    data += 16;
    n -= 16;
  }
  return FinishFold<Crc>(lane, data, n, tail);
}

// The register after `data`, four lanes folded 64 bytes at a time. The starting register is
// added into the first bytes of the message, which is what a reflected CRC does with it.
template <typename Crc, typename Tail>
inline typename Crc::Register FoldPclmul(typename Crc::Register reg, const std::uint8_t* data,
                                         std::size_t n, Tail tail) {
  if (n < 64) return tail(reg, data, n);
  const __m128i k512 = FoldConstants<Crc, 512>();
  const __m128i k128 = FoldConstants<Crc, 128>();
  __m128i x0 = _mm_xor_si128(Load128(data), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = Load128(data + 16);
  __m128i x2 = Load128(data + 32);
  __m128i x3 = Load128(data + 48);
  data += 64;
  n -= 64;
  while (n >= 64) {
    x0 = Fold128(x0, k512, Load128(data));
    x1 = Fold128(x1, k512, Load128(data + 16));
    x2 = Fold128(x2, k512, Load128(data + 32));
    x3 = Fold128(x3, k512, Load128(data + 48));
    data += 64;
    n -= 64;
  }
  x1 = Fold128(x0, k128, x1);
  x2 = Fold128(x1, k128, x2);
  x3 = Fold128(x2, k128, x3);
  return Fold16AndFinish<Crc>(x3, data, n, tail);
}

}  // namespace
}  // namespace peruton::crc
