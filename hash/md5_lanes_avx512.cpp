// MD5 for 16 lanes at once in 512-bit registers (AVX-512F); only this file is built with
// -mavx512f.
#include <immintrin.h>

#include "hash/md5_lane_kernels.h"
#include "hash/md5_lane_rounds.h"

namespace peruton::md5 {
namespace {

// The round functions are one ternary-logic instruction each; the immediates are their truth
// tables over (b, c, d).
struct Avx512Ops {
  using V = __m512i;
  static V Add(V a, V b) { return _mm512_add_epi32(a, b); }
  static V Set1(std::uint32_t t) { return _mm512_set1_epi32(static_cast<int>(t)); }
  static V F(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, 0xCA); }  // b ? c : d
  static V G(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, 0xE4); }  // d ? b : c
  static V H(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, 0x96); }  // b ^ c ^ d
  static V I(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, 0x39); }  // c ^ (b | ~d)
  template <int S>
  static V Rotl(V x) {
    return _mm512_mask_rol_epi32(x, 0xFFFF, x, S);
  }
};

// Shuffles over all 16 elements. g++ 12's plain forms of these (and of the rotation) start from
// an undefined vector and then warn that it may be used uninitialized; a full mask over a
// defined source gives the same instruction without that.
inline __m512i UnpackLo32(__m512i a, __m512i b) {
  return _mm512_mask_unpacklo_epi32(a, 0xFFFF, a, b);
}
inline __m512i UnpackHi32(__m512i a, __m512i b) {
  return _mm512_mask_unpackhi_epi32(a, 0xFFFF, a, b);
}
inline __m512i UnpackLo64(__m512i a, __m512i b) {
  return _mm512_mask_unpacklo_epi64(a, 0xFF, a, b);
}
inline __m512i UnpackHi64(__m512i a, __m512i b) {
  return _mm512_mask_unpackhi_epi64(a, 0xFF, a, b);
}
template <int Imm>
inline __m512i Shuffle128(__m512i a, __m512i b) {
  return _mm512_mask_shuffle_i32x4(a, 0xFFFF, a, b, Imm);
}

// The current block of each of the 16 lanes, turned so that x[w] holds word w of every lane: a
// 16 x 16 transpose of 32-bit elements.
inline void LoadBlock(const std::uint8_t* const* p, std::size_t offset, __m512i* x) {
  __m512i r[16], t[16], u[16];
  for (int i = 0; i < 16; ++i) r[i] = _mm512_loadu_si512(p[i] + offset);
  for (int i = 0; i < 8; ++i) {
    t[2 * i] = UnpackLo32(r[2 * i], r[2 * i + 1]);
    t[2 * i + 1] = UnpackHi32(r[2 * i], r[2 * i + 1]);
  }
  // u[4g + m] holds word 4k + m of rows 4g .. 4g + 3 in 128-bit lane k.
  for (int g = 0; g < 4; ++g) {
    __m512i* tg = t + 4 * g;
    u[4 * g + 0] = UnpackLo64(tg[0], tg[2]);
    u[4 * g + 1] = UnpackHi64(tg[0], tg[2]);
    u[4 * g + 2] = UnpackLo64(tg[1], tg[3]);
    u[4 * g + 3] = UnpackHi64(tg[1], tg[3]);
  }
  for (int m = 0; m < 4; ++m) {
    // Lanes 0 and 2 (v) or 1 and 3 (w) of rows 0-7, then of rows 8-15.
    const __m512i v0 = Shuffle128<0x88>(u[m], u[4 + m]);
    const __m512i w0 = Shuffle128<0xDD>(u[m], u[4 + m]);
    const __m512i v1 = Shuffle128<0x88>(u[8 + m], u[12 + m]);
    const __m512i w1 = Shuffle128<0xDD>(u[8 + m], u[12 + m]);
    x[m] = Shuffle128<0x88>(v0, v1);
    x[8 + m] = Shuffle128<0xDD>(v0, v1);
    x[4 + m] = Shuffle128<0x88>(w0, w1);
    x[12 + m] = Shuffle128<0xDD>(w0, w1);
  }
}

}  // namespace

void CompressAvx512(LaneStates& states, const std::uint8_t* const* data, std::size_t blocks) {
  __m512i a = _mm512_load_si512(states.word[0]);
  __m512i b = _mm512_load_si512(states.word[1]);
  __m512i c = _mm512_load_si512(states.word[2]);
  __m512i d = _mm512_load_si512(states.word[3]);
  for (std::size_t block = 0; block < blocks; ++block) {
    __m512i x[16];
    LoadBlock(data, block * 64, x);
    Md5Rounds<Avx512Ops>(a, b, c, d, x);
  }
  _mm512_store_si512(states.word[0], a);
  _mm512_store_si512(states.word[1], b);
  _mm512_store_si512(states.word[2], c);
  _mm512_store_si512(states.word[3], d);
}

}  // namespace peruton::md5
