// CRC-32/ISO-HDLC over input that arrives in pieces; the running value belongs to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace peruton {

// The 32-bit register R of one computation: reflected polynomial 0x04C11DB7, initial value
// 0xFFFFFFFF, final XOR 0xFFFFFFFF.
using Crc32Value = std::uint32_t;

class Crc32 {
 public:
  // Starts a running value: all ones, so that leading zero bytes count.
  void Init(Crc32Value& running) const { running = 0xFFFFFFFF; }
  // Feeds the first `length` bytes of `input`; a length of 0 changes nothing.
  void Update(Crc32Value& running, const std::uint8_t* input, std::size_t length) const;
  // The complement of R as 8 upper-case hex digits; the running value is left as it is, so
  // more may be fed.
  [[nodiscard]] std::string Final(Crc32Value running) const;
};

}  // namespace peruton
