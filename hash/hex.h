// Upper-case hex texts of digest bytes and CRC registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace peruton {

// Each byte as exactly two upper-case hex digits, in the order given.
inline std::string HexUpper(const std::uint8_t* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(2 * n, '0');
  for (std::size_t i = 0; i < n; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  return text;
}

// `value` as `digits` upper-case hex digits, most significant first, leading zeros kept.
inline std::string HexUpper(std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  }
  return text;
}

}  // namespace peruton
