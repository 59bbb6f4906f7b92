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

// The code point of one whole character of valid UTF-8, as the first pass writes it.
char32_t FirstCodePoint(std::string_view utf8) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  switch (utf8.size()) {
    case 1:
      return byte(0);
    case 2:
      return char32_t(byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return char32_t(byte(0) & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return char32_t(byte(0) & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12 |
             char32_t(byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

}  // namespace

std::string DecodeCp932ForDisplay(std::string_view bytes, const DisplayGlyphs& glyphs) {
  // The first pass keeps each byte's columns; here each character is checked against the font.
  const std::string decoded = DecodeCp932ForDisplay(bytes);
  std::string out;
  out.reserve(decoded.size());
  const auto replace = [&](int columns) {
    if (columns == 2 && glyphs.two_columns != 0) {
      AppendUtf8(glyphs.two_columns, out);
    } else {
      for (int i = 0; i < columns; ++i) AppendUtf8(glyphs.one_column, out);
    }
  };
  std::size_t i = 0, at = 0;  // at: position in `bytes` of the character at decoded[i]
  while (i < decoded.size()) {
    const unsigned char lead = static_cast<unsigned char>(decoded[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view character(decoded.data() + i, length);
    // A lead byte that decoded at all decoded with its trail byte: two bytes, two columns.
    const int columns =
        IsLeadByte(static_cast<unsigned char>(bytes[at])) && character != kReplacement ? 2 : 1;
    const char32_t code = FirstCodePoint(character);
    if (code == '\r' || code == '\n') {
      out += character;
    } else if (character == kReplacement) {
      replace(1);
    } else if (glyphs.fits && glyphs.fits(code, columns)) {
      out += character;
    } else {
      replace(columns);
    }
    i += length;
    at += static_cast<std::size_t>(columns);
  }
  return out;
}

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
