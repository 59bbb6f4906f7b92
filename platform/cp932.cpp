// CP932 bytes decoded for display, column by column; the host decodes single characters.
#include "platform/cp932.h"

#include "platform/cp932_char.h"

namespace peruton {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// C0 controls other than CR, LF and tab, DEL and the C1 controls would move or hide columns.
bool IsDisplayable(char32_t c) {
  if (c < 0x20) return c == '\r' || c == '\n' || c == '\t';
  return !(c >= 0x7F && c < 0xA0);
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool Append(const char* in, std::size_t length, std::string& out) {
  char32_t c;
  if (!DecodeCp932Character(in, length, c) || !IsDisplayable(c)) return false;
  AppendUtf8(c, out);
  return true;
}

}  // namespace

std::string DecodeCp932ForDisplay(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x20 && b < 0x7F) {  // ASCII is the same in CP932; most of a dump is hex digits
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (IsLeadByte(b) && i + 1 < bytes.size() && Append(bytes.data() + i, 2, out)) {
      i += 2;
      continue;
    }
    if (!Append(bytes.data() + i, 1, out)) out += kReplacement;
    ++i;
  }
  return out;
}

}  // namespace peruton
