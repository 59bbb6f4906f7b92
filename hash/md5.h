// MD5 message digests (RFC 1321) over input that arrives in pieces; the context belongs to the
// caller, so one engine serves any number of computations at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace peruton {

struct Md5Context {
  std::uint32_t State[4];   // chaining words A, B, C, D
  std::uint32_t Count[2];   // bits fed so far, a 64-bit count, low word first
  std::uint8_t Buffer[64];  // input not yet transformed: the first (Count / 8) mod 64 bytes
};

class Md5 {
 public:
  // Sets the chaining words and a zero count; Buffer is not touched (nothing reads it before
  // Update writes it).
  void Init(Md5Context& context) const;
  // Feeds the first `length` bytes of `input`; a length of 0 changes nothing.
  void Update(Md5Context& context, const std::uint8_t* input, std::size_t length) const;
  // Writes the 16 digest bytes to digest[0..15] and clears the whole context to zero.
  void Final(std::uint8_t* digest, Md5Context& context) const;

  // One MD5 compression of a 64-byte block into `state`.
  static void Transform(std::uint32_t state[4], const std::uint8_t* block);
  // Each 32-bit word to 4 bytes, least significant first; `length` counts bytes (a multiple of 4).
  static void Encode(std::uint8_t* output, const std::uint32_t* input, std::size_t length);
  // Each 4 bytes to a 32-bit word, the first byte least significant.
  static void Decode(std::uint32_t* output, const std::uint8_t* input, std::size_t length);
  // Compresses `blocks` consecutive 64-byte blocks, keeping the chaining words in registers.
  static void TransformBlocks(std::uint32_t state[4], const std::uint8_t* data, std::size_t blocks);
};

}  // namespace peruton
