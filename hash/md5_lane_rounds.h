// The 64 MD5 steps over vectors of lanes, written once for any vector type: each instruction-set
// file supplies the operations and includes this inside its own flags.
#pragma once

#include <cstdint>

namespace peruton::md5 {

// Ops supplies: V; static V Add(V, V); static V Set1(std::uint32_t); static V F(b, c, d),
// G(b, c, d), H(b, c, d), I(b, c, d) with the MD5 round functions; template <int S> static V
// Rotl(V). `x` holds the 16 message words of every lane's block.
template <typename Ops, typename V>
inline void Md5Rounds(V& a0, V& b0, V& c0, V& d0, const V* x) {
  // The rounds work on copies, so a0 to d0 keep the chaining words the block started with until
  // the additions at the end need them. `x` is only read, and each vector element is one lane that
  // never mixes with its neighbours, so a single pass advances as many computations as V has
  // 32-bit elements.
  V a = a0, b = b0, c = c0, d = d0;
// One step sets a to b + rotl(a + fn(b, c, d) + x[k] + t, s), modulo 2^32 in each lane if Add
// works on 32-bit elements. It is a macro because `s` must be a constant to serve as the template
// argument of Rotl and `fn` must paste in as a member name of Ops. The sum is split into two
// halves that do not depend on each other, so only one addition waits for the round function. The
// body ends in its own semicolon, so uses carry none.
#define PERUTON_MD5_STEP(fn, a, b, c, d, k, s, t)                            \
  a = Ops::Add(Ops::Add(a, Ops::fn(b, c, d)), Ops::Add(x[k], Ops::Set1(t))); \
  a = Ops::Add(Ops::template Rotl<s>(a), b);
  // Instead of moving words between variables, each step names them one place further round: the
  // first writes a, the second writes d from the new a, and after four steps the names are back
  // where they began. Each step reads the word just written, so the order is fixed. For i from 0
  // to 15 the message word is i in the F round, (5i + 1) mod 16 in G, (3i + 5) mod 16 in H and 7i
  // mod 16 in I.
  PERUTON_MD5_STEP(F, a, b, c, d, 0, 7, 0xd76aa478)
  PERUTON_MD5_STEP(F, d, a, b, c, 1, 12, 0xe8c7b756)
  PERUTON_MD5_STEP(F, c, d, a, b, 2, 17, 0x242070db)
  PERUTON_MD5_STEP(F, b, c, d, a, 3, 22, 0xc1bdceee)
  PERUTON_MD5_STEP(F, a, b, c, d, 4, 7, 0xf57c0faf)
  PERUTON_MD5_STEP(F, d, a, b, c, 5, 12, 0x4787c62a)
  PERUTON_MD5_STEP(F, c, d, a, b, 6, 17, 0xa8304613)
  PERUTON_MD5_STEP(F, b, c, d, a, 7, 22, 0xfd469501)
  PERUTON_MD5_STEP(F, a, b, c, d, 8, 7, 0x698098d8)
  PERUTON_MD5_STEP(F, d, a, b, c, 9, 12, 0x8b44f7af)
  PERUTON_MD5_STEP(F, c, d, a, b, 10, 17, 0xffff5bb1)
  PERUTON_MD5_STEP(F, b, c, d, a, 11, 22, 0x895cd7be)
  PERUTON_MD5_STEP(F, a, b, c, d, 12, 7, 0x6b901122)
  PERUTON_MD5_STEP(F, d, a, b, c, 13, 12, 0xfd987193)
  PERUTON_MD5_STEP(F, c, d, a, b, 14, 17, 0xa679438e)
  PERUTON_MD5_STEP(F, b, c, d, a, 15, 22, 0x49b40821)

  PERUTON_MD5_STEP(G, a, b, c, d, 1, 5, 0xf61e2562)
  PERUTON_MD5_STEP(G, d, a, b, c, 6, 9, 0xc040b340)
  PERUTON_MD5_STEP(G, c, d, a, b, 11, 14, 0x265e5a51)
  PERUTON_MD5_STEP(G, b, c, d, a, 0, 20, 0xe9b6c7aa)
  PERUTON_MD5_STEP(G, a, b, c, d, 5, 5, 0xd62f105d)
  PERUTON_MD5_STEP(G, d, a, b, c, 10, 9, 0x02441453)
  PERUTON_MD5_STEP(G, c, d, a, b, 15, 14, 0xd8a1e681)
  PERUTON_MD5_STEP(G, b, c, d, a, 4, 20, 0xe7d3fbc8)
  PERUTON_MD5_STEP(G, a, b, c, d, 9, 5, 0x21e1cde6)
  PERUTON_MD5_STEP(G, d, a, b, c, 14, 9, 0xc33707d6)
  PERUTON_MD5_STEP(G, c, d, a, b, 3, 14, 0xf4d50d87)
  PERUTON_MD5_STEP(G, b, c, d, a, 8, 20, 0x455a14ed)
  PERUTON_MD5_STEP(G, a, b, c, d, 13, 5, 0xa9e3e905)
  PERUTON_MD5_STEP(G, d, a, b, c, 2, 9, 0xfcefa3f8)
  PERUTON_MD5_STEP(G, c, d, a, b, 7, 14, 0x676f02d9)
  PERUTON_MD5_STEP(G, b, c, d, a, 12, 20, 0x8d2a4c8a)

  PERUTON_MD5_STEP(H, a, b, c, d, 5, 4, 0xfffa3942)
  PERUTON_MD5_STEP(H, d, a, b, c, 8, 11, 0x8771f681)
  PERUTON_MD5_STEP(H, c, d, a, b, 11, 16, 0x6d9d6122)
  PERUTON_MD5_STEP(H, b, c, d, a, 14, 23, 0xfde5380c)
  PERUTON_MD5_STEP(H, a, b, c, d, 1, 4, 0xa4beea44)
  PERUTON_MD5_STEP(H, d, a, b, c, 4, 11, 0x4bdecfa9)
  PERUTON_MD5_STEP(H, c, d, a, b, 7, 16, 0xf6bb4b60)
  PERUTON_MD5_STEP(H, b, c, d, a, 10, 23, 0xbebfbc70)
  PERUTON_MD5_STEP(H, a, b, c, d, 13, 4, 0x289b7ec6)
  PERUTON_MD5_STEP(H, d, a, b, c, 0, 11, 0xeaa127fa)
  PERUTON_MD5_STEP(H, c, d, a, b, 3, 16, 0xd4ef3085)
  PERUTON_MD5_STEP(H, b, c, d, a, 6, 23, 0x04881d05)
  PERUTON_MD5_STEP(H, a, b, c, d, 9, 4, 0xd9d4d039)
  PERUTON_MD5_STEP(H, d, a, b, c, 12, 11, 0xe6db99e5)
  PERUTON_MD5_STEP(H, c, d, a, b, 15, 16, 0x1fa27cf8)
  PERUTON_MD5_STEP(H, b, c, d, a, 2, 23, 0xc4ac5665)

  PERUTON_MD5_STEP(I, a, b, c, d, 0, 6, 0xf4292244)
  PERUTON_MD5_STEP(I, d, a, b, c, 7, 10, 0x432aff97)
  PERUTON_MD5_STEP(I, c, d, a, b, 14, 15, 0xab9423a7)
  PERUTON_MD5_STEP(I, b, c, d, a, 5, 21, 0xfc93a039)
  PERUTON_MD5_STEP(I, a, b, c, d, 12, 6, 0x655b59c3)
  PERUTON_MD5_STEP(I, d, a, b, c, 3, 10, 0x8f0ccc92)
  PERUTON_MD5_STEP(I, c, d, a, b, 10, 15, 0xffeff47d)
  PERUTON_MD5_STEP(I, b, c, d, a, 1, 21, 0x85845dd1)
  PERUTON_MD5_STEP(I, a, b, c, d, 8, 6, 0x6fa87e4f)
  PERUTON_MD5_STEP(I, d, a, b, c, 15, 10, 0xfe2ce6e0)
  PERUTON_MD5_STEP(I, c, d, a, b, 6, 15, 0xa3014314)
  PERUTON_MD5_STEP(I, b, c, d, a, 13, 21, 0x4e0811a1)
  PERUTON_MD5_STEP(I, a, b, c, d, 4, 6, 0xf7537e82)
  PERUTON_MD5_STEP(I, d, a, b, c, 11, 10, 0xbd3af235)
  PERUTON_MD5_STEP(I, c, d, a, b, 2, 15, 0x2ad7d2bb)
  PERUTON_MD5_STEP(I, b, c, d, a, 9, 21, 0xeb86d391)
#undef PERUTON_MD5_STEP
  a0 = Ops::Add(a0, a);
  // As with a0, the block's starting word is added back in every lane. The sums go out through the
  // reference parameters, and the AVX2 and AVX-512 loops pass the same four variables in again for
  // the next block.
  b0 = Ops::Add(b0, b);
  c0 = Ops::Add(c0, c);
  d0 = Ops::Add(d0, d);
}

}  // namespace peruton::md5
