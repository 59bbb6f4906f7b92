// MD5 engine (RFC 1321). The compression is fully unrolled with its constants as immediates,
// so each step is a handful of register operations and no table loads.
#include "hash/md5.h"

#include <bit>
#include <cstring>

namespace peruton {
namespace {

// The byte 0x80 and then zeros: what Final appends before the bit count.
constexpr std::uint8_t kPadding[64] = {0x80};

inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

}  // namespace

// One step: a := b + rotl(a + f(b, c, d) + x[k] + t, s). The four functions are written so that
// each costs few dependent operations on the chain through a:
//   F = (b & c) | (~b & d)   as d ^ (b & (c ^ d))
//   G = (b & d) | (c & ~d)   as two additions: the two terms never share a set bit
//   H = b ^ c ^ d
//   I = c ^ (b | ~d)
#define MD5_F(a, b, c, d, x, s, t)      \
  a += (d ^ (b & (c ^ d))) + (x) + (t); \
  a = std::rotl(a, s) + b;
#define MD5_G(a, b, c, d, x, s, t) \
  a += (c & ~d) + (x) + (t);       \
  a += (b & d);                    \
  a = std::rotl(a, s) + b;
#define MD5_H(a, b, c, d, x, s, t) \
  a += (b ^ c ^ d) + (x) + (t);    \
  a = std::rotl(a, s) + b;
#define MD5_I(a, b, c, d, x, s, t) \
  a += (c ^ (b | ~d)) + (x) + (t); \
  a = std::rotl(a, s) + b;

// The 64 steps of a block written out one per line, as RFC 1321 lists them: a loop would hide the
// constants and shifts that a reader checks against the RFC.
void Md5::TransformBlocks(std::uint32_t state[4], const std::uint8_t* data, std::size_t blocks) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks > 0; --blocks, data += 64) {
    std::uint32_t x[16];
    Decode(x, data, 64);
    const std::uint32_t aa = a, bb = b, cc = c, dd = d;

    MD5_F(a, b, c, d, x[0], 7, 0xd76aa478)
    MD5_F(d, a, b, c, x[1], 12, 0xe8c7b756)
    MD5_F(c, d, a, b, x[2], 17, 0x242070db)
    MD5_F(b, c, d, a, x[3], 22, 0xc1bdceee)
    MD5_F(a, b, c, d, x[4], 7, 0xf57c0faf)
    MD5_F(d, a, b, c, x[5], 12, 0x4787c62a)
    MD5_F(c, d, a, b, x[6], 17, 0xa8304613)
    MD5_F(b, c, d, a, x[7], 22, 0xfd469501)
    MD5_F(a, b, c, d, x[8], 7, 0x698098d8)
    MD5_F(d, a, b, c, x[9], 12, 0x8b44f7af)
    MD5_F(c, d, a, b, x[10], 17, 0xffff5bb1)
    MD5_F(b, c, d, a, x[11], 22, 0x895cd7be)
    MD5_F(a, b, c, d, x[12], 7, 0x6b901122)
    MD5_F(d, a, b, c, x[13], 12, 0xfd987193)
    MD5_F(c, d, a, b, x[14], 17, 0xa679438e)
    MD5_F(b, c, d, a, x[15], 22, 0x49b40821)

    MD5_G(a, b, c, d, x[1], 5, 0xf61e2562)
    MD5_G(d, a, b, c, x[6], 9, 0xc040b340)
    MD5_G(c, d, a, b, x[11], 14, 0x265e5a51)
    MD5_G(b, c, d, a, x[0], 20, 0xe9b6c7aa)
    MD5_G(a, b, c, d, x[5], 5, 0xd62f105d)
    MD5_G(d, a, b, c, x[10], 9, 0x02441453)
    MD5_G(c, d, a, b, x[15], 14, 0xd8a1e681)
    MD5_G(b, c, d, a, x[4], 20, 0xe7d3fbc8)
    MD5_G(a, b, c, d, x[9], 5, 0x21e1cde6)
    MD5_G(d, a, b, c, x[14], 9, 0xc33707d6)
    MD5_G(c, d, a, b, x[3], 14, 0xf4d50d87)
    MD5_G(b, c, d, a, x[8], 20, 0x455a14ed)
    MD5_G(a, b, c, d, x[13], 5, 0xa9e3e905)
    MD5_G(d, a, b, c, x[2], 9, 0xfcefa3f8)
    MD5_G(c, d, a, b, x[7], 14, 0x676f02d9)
    MD5_G(b, c, d, a, x[12], 20, 0x8d2a4c8a)

    MD5_H(a, b, c, d, x[5], 4, 0xfffa3942)
    MD5_H(d, a, b, c, x[8], 11, 0x8771f681)
    MD5_H(c, d, a, b, x[11], 16, 0x6d9d6122)
    MD5_H(b, c, d, a, x[14], 23, 0xfde5380c)
    MD5_H(a, b, c, d, x[1], 4, 0xa4beea44)
    MD5_H(d, a, b, c, x[4], 11, 0x4bdecfa9)
    MD5_H(c, d, a, b, x[7], 16, 0xf6bb4b60)
    MD5_H(b, c, d, a, x[10], 23, 0xbebfbc70)
    MD5_H(a, b, c, d, x[13], 4, 0x289b7ec6)
    MD5_H(d, a, b, c, x[0], 11, 0xeaa127fa)
    MD5_H(c, d, a, b, x[3], 16, 0xd4ef3085)
    MD5_H(b, c, d, a, x[6], 23, 0x04881d05)
    MD5_H(a, b, c, d, x[9], 4, 0xd9d4d039)
    MD5_H(d, a, b, c, x[12], 11, 0xe6db99e5)
    MD5_H(c, d, a, b, x[15], 16, 0x1fa27cf8)
    MD5_H(b, c, d, a, x[2], 23, 0xc4ac5665)

    MD5_I(a, b, c, d, x[0], 6, 0xf4292244)
    MD5_I(d, a, b, c, x[7], 10, 0x432aff97)
    MD5_I(c, d, a, b, x[14], 15, 0xab9423a7)
    MD5_I(b, c, d, a, x[5], 21, 0xfc93a039)
    MD5_I(a, b, c, d, x[12], 6, 0x655b59c3)
    MD5_I(d, a, b, c, x[3], 10, 0x8f0ccc92)
    MD5_I(c, d, a, b, x[10], 15, 0xffeff47d)
    MD5_I(b, c, d, a, x[1], 21, 0x85845dd1)
    MD5_I(a, b, c, d, x[8], 6, 0x6fa87e4f)
    MD5_I(d, a, b, c, x[15], 10, 0xfe2ce6e0)
    MD5_I(c, d, a, b, x[6], 15, 0xa3014314)
    MD5_I(b, c, d, a, x[13], 21, 0x4e0811a1)
    MD5_I(a, b, c, d, x[4], 6, 0xf7537e82)
    MD5_I(d, a, b, c, x[11], 10, 0xbd3af235)
    MD5_I(c, d, a, b, x[2], 15, 0x2ad7d2bb)
    MD5_I(b, c, d, a, x[9], 21, 0xeb86d391)

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

void Md5::Transform(std::uint32_t state[4], const std::uint8_t* block) {
  TransformBlocks(state, block, 1);
}

void Md5::Encode(std::uint8_t* output, const std::uint32_t* input, std::size_t length) {
  for (std::size_t i = 0; i + 4 <= length; i += 4) {
    const std::uint32_t w = input[i / 4];
    output[i] = static_cast<std::uint8_t>(w);
    output[i + 1] = static_cast<std::uint8_t>(w >> 8);
    output[i + 2] = static_cast<std::uint8_t>(w >> 16);
    output[i + 3] = static_cast<std::uint8_t>(w >> 24);
  }
}

void Md5::Decode(std::uint32_t* output, const std::uint8_t* input, std::size_t length) {
  for (std::size_t i = 0; i + 4 <= length; i += 4) output[i / 4] = LoadLE32(input + i);
}

void Md5::Init(Md5Context& context) const {
  context.State[0] = 0x67452301;
  context.State[1] = 0xefcdab89;
  context.State[2] = 0x98badcfe;
  context.State[3] = 0x10325476;
  context.Count[0] = 0;
  context.Count[1] = 0;
}

void Md5::Update(Md5Context& context, const std::uint8_t* input, std::size_t length) const {
  if (length == 0) return;
  std::size_t index = (context.Count[0] >> 3) & 0x3F;
  // The bit count is 64 bits wide and wraps modulo 2^64, as RFC 1321 defines it.
  const std::uint64_t bits = (std::uint64_t{context.Count[1]} << 32 | context.Count[0]) +
                             (static_cast<std::uint64_t>(length) << 3);
  context.Count[0] = static_cast<std::uint32_t>(bits);
  context.Count[1] = static_cast<std::uint32_t>(bits >> 32);

  std::size_t i = 0;
  const std::size_t part = 64 - index;
  if (length >= part) {
    std::memcpy(context.Buffer + index, input, part);
    TransformBlocks(context.State, context.Buffer, 1);
    i = part;
    const std::size_t blocks = (length - i) / 64;
    TransformBlocks(context.State, input + i, blocks);
    i += blocks * 64;
    index = 0;
  }
  std::memcpy(context.Buffer + index, input + i, length - i);
}

void Md5::Final(std::uint8_t* digest, Md5Context& context) const {
  std::uint8_t bits[8];
  Encode(bits, context.Count, 8);
  const std::size_t index = (context.Count[0] >> 3) & 0x3F;
  const std::size_t pad = index < 56 ? 56 - index : 120 - index;
  Update(context, kPadding, pad);
  Update(context, bits, 8);
  Encode(digest, context.State, 16);
  std::memset(&context, 0, sizeof context);
}

}  // namespace peruton
