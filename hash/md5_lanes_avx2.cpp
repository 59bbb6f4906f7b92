// MD5 for 8 lanes at once in 256-bit registers (AVX2); only this file is built with -mavx2.
#include <immintrin.h>

#include "hash/md5_lane_kernels.h"
#include "hash/md5_lane_rounds.h"

namespace peruton::md5 {
namespace {

struct Avx2Ops {
  using V = __m256i;
  static V Add(V a, V b) { return _mm256_add_epi32(a, b); }
  static V Set1(std::uint32_t t) { return _mm256_set1_epi32(static_cast<int>(t)); }
  static V F(V b, V c, V d) {
    return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
  }
  // (b & d) | (c & ~d): the two terms never share a bit, so either operation joins them.
  static V G(V b, V c, V d) {
    return _mm256_or_si256(_mm256_and_si256(b, d), _mm256_andnot_si256(d, c));
  }
  static V H(V b, V c, V d) { return _mm256_xor_si256(_mm256_xor_si256(b, c), d); }
  static V I(V b, V c, V d) {
    return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
  }
  template <int S>
  static V Rotl(V x) {
    return _mm256_or_si256(_mm256_slli_epi32(x, S), _mm256_srli_epi32(x, 32 - S));
  }
};

// Words `half` * 8 .. + 7 of the current block of each of the 8 lanes, turned so that x[w] holds
// word w of every lane: an 8 x 8 transpose of 32-bit elements.
inline void LoadHalf(const std::uint8_t* const* p, std::size_t offset, __m256i* x) {
  __m256i r[8];
  for (int i = 0; i < 8; ++i) {
    r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p[i] + offset));
  }
  __m256i t[8], u[8];
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = _mm256_unpacklo_epi32(r[2 * i], r[2 * i + 1]);
    t[2 * i + 1] = _mm256_unpackhi_epi32(r[2 * i], r[2 * i + 1]);
  }
  // u[m] (rows 0-3) and u[4 + m] (rows 4-7) hold word 4k + m of their rows in 128-bit half k.
  for (int g = 0; g < 2; ++g) {
    __m256i* tg = t + 4 * g;
    u[4 * g + 0] = _mm256_unpacklo_epi64(tg[0], tg[2]);
    u[4 * g + 1] = _mm256_unpackhi_epi64(tg[0], tg[2]);
    u[4 * g + 2] = _mm256_unpacklo_epi64(tg[1], tg[3]);
    u[4 * g + 3] = _mm256_unpackhi_epi64(tg[1], tg[3]);
  }
  for (int m = 0; m < 4; ++m) {
    x[m] = _mm256_permute2x128_si256(u[m], u[4 + m], 0x20);
    x[4 + m] = _mm256_permute2x128_si256(u[m], u[4 + m], 0x31);
  }
}

}  // namespace

void CompressAvx2(LaneStates& states, const std::uint8_t* const* data, std::size_t blocks) {
  __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(states.word[0]));
  __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(states.word[1]));
  __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i*>(states.word[2]));
  __m256i d = _mm256_load_si256(reinterpret_cast<const __m256i*>(states.word[3]));
  for (std::size_t block = 0; block < blocks; ++block) {
    __m256i x[16];
    LoadHalf(data, block * 64, x);
    LoadHalf(data, block * 64 + 32, x + 8);
    Md5Rounds<Avx2Ops>(a, b, c, d, x);
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(states.word[0]), a);
  _mm256_store_si256(reinterpret_cast<__m256i*>(states.word[1]), b);
  _mm256_store_si256(reinterpret_cast<__m256i*>(states.word[2]), c);
  _mm256_store_si256(reinterpret_cast<__m256i*>(states.word[3]), d);
}

}  // namespace peruton::md5
