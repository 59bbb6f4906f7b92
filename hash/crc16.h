// CRC-16/MCRF4XX over input that arrives in pieces; the running value belongs to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace peruton {

// The 16-bit register R of one computation: reflected CCITT polynomial 0x1021, initial value
// 0xFFFF, no final XOR.
using Crc16Value = std::uint16_t;

class Crc16 {
 public:
  // Starts a running value: all ones, so that leading zero bytes count.
  void Init(Crc16Value& running) const { running = 0xFFFF; }
  // Feeds the first `length` bytes of `input`; a length of 0 changes nothing.
  void Update(Crc16Value& running, const std::uint8_t* input, std::size_t length) const;
  // R as 4 upper-case hex digits; the running value is left as it is, so more may be fed.
  [[nodiscard]] std::string Final(Crc16Value running) const;
};

}  // namespace peruton
