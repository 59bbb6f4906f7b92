// The hex dump text of a header: offsets, hex bytes and the CP932 character pane.
#include "inspect/dump.h"

namespace peruton {

// Fills one fixed buffer per 16 bytes and appends it whole, then writes the remaining bytes as hex
// directly.
std::string BuildDump(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  constexpr std::size_t kFullLine = 16 * 3 + 2 + 16 + 1 + 2;
  std::string dump;
  // The extra line covers a tail, at most 45 characters, so no append reallocates.
  dump.reserve((bytes.size() / 16 + 1) * kFullLine);
  char line[kFullLine];
  std::size_t i = 0;
  for (; i + 16 <= bytes.size(); i += 16) {
    char* pane = line + 16 * 3;
    *pane++ = ' ';
    *pane++ = ' ';
    for (std::size_t k = 0; k < 16; ++k) {
      // Unsigned, or bytes from 80 hex up could index kHex negatively.
      unsigned char b = static_cast<unsigned char>(bytes[i + k]);
      line[k * 3] = kHex[b >> 4];
      line[k * 3 + 1] = kHex[b & 15];
      line[k * 3 + 2] = ' ';
      pane[k] = b < 0x20 ? '\xA5' : b == 0xFF ? ' ' : static_cast<char>(b);
    }
    pane[16] = ' ';
    pane[17] = '\r';
    pane[18] = '\n';
    dump.append(line, kFullLine);
  }
  // Continues at the same i: of 20 bytes, 4 are left, giving 12 characters without CR LF.
  for (; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    dump += kHex[b >> 4];
    dump += kHex[b & 15];
    dump += ' ';
  }
  return dump;
}

}  // namespace peruton
