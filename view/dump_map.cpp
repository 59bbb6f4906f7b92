// The byte positions of a hex dump's shown text.
#include "view/dump_map.h"

#include <algorithm>

namespace peruton {
namespace {

// A full dump line: 16 groups "XX ", two blanks, 16 pane bytes, one blank, CR LF.
constexpr std::size_t kLineBytes = 16;
constexpr std::size_t kPaneColumn = 3 * kLineBytes + 2;
constexpr std::size_t kFullLine = kPaneColumn + kLineBytes + 1 + 2;

bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Code points of valid UTF-8, and its length in UTF-16 code units.
std::size_t CodePoints(std::string_view utf8) {
  return std::size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}
std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Bytes of the character that starts `text`, as the display decoder takes them: a lead byte
// and its trail when the two decode as one character, else one byte.
std::size_t CharacterLength(std::string_view text) {
  if (text.size() < 2 || !IsLeadByte(static_cast<unsigned char>(text[0]))) return 1;
  return CodePoints(DecodeCp932ForDisplay(text.substr(0, 2))) == 1 ? 2 : 1;
}

}  // namespace

DumpMap::DumpMap(std::string_view dump, const DisplayGlyphs& glyphs) {
  std::size_t position = 0, at = 0;
  while (at < dump.size()) {
    Line line{position, bytes_.size(), 0};
    const std::string_view rest = dump.substr(at);
    while (line.bytes < kLineBytes && rest.size() >= 3 * line.bytes + 3) {
      const int high = HexDigit(rest[3 * line.bytes]), low = HexDigit(rest[3 * line.bytes + 1]);
      if (high < 0 || low < 0) break;
      bytes_.push_back(static_cast<char>(high << 4 | low));
      ++line.bytes;
    }
    if (line.bytes == 0) break;
    const bool full = line.bytes == kLineBytes && rest.size() >= kFullLine &&
                      rest.substr(kFullLine - 2, 2) == "\r\n";
    pane_.resize(bytes_.size());
    lines_.push_back(line);
    if (!full) {
      shown_ += rest.substr(0, 3 * line.bytes);
      position += 3 * line.bytes;
      break;
    }
    shown_ += rest.substr(0, kPaneColumn);
    position += kPaneColumn;
    // The pane and the blank after it, one character at a time as the decoder takes them.
    const std::string_view pane = rest.substr(kPaneColumn, kLineBytes + 1);
    for (std::size_t column = 0; column < pane.size();) {
      const std::size_t length = CharacterLength(pane.substr(column));
      const std::string shown = DecodeCp932ForDisplay(pane.substr(column, length), glyphs);
      const TextRange range{position, position + Utf16Length(shown)};
      for (std::size_t k = column; k < column + length && k < kLineBytes; ++k) {
        pane_[line.first_byte + k] = range;
      }
      shown_ += shown;
      position = range.end;
      column += length;
    }
    shown_ += "\r\n";
    position += 1;
    at += kFullLine;
  }
}

TextRange DumpMap::HexRange(std::size_t byte) const {
  const Line& line = lines_[byte / kLineBytes];
  const std::size_t begin = line.begin + 3 * (byte - line.first_byte);
  return {begin, begin + 2};
}

TextRange DumpMap::PaneRange(std::size_t byte) const {
  return pane_[byte];
}

std::optional<DumpMap::Hit> DumpMap::ByteAt(std::size_t position) const {
  if (lines_.empty()) return std::nullopt;
  // The last line that begins at or before the position.
  auto line = std::upper_bound(lines_.begin(), lines_.end(), position,
                               [](std::size_t p, const Line& l) { return p < l.begin; });
  if (line != lines_.begin()) --line;
  const std::size_t column = position - line->begin;
  const std::size_t last = line->first_byte + line->bytes - 1;
  if (column < kPaneColumn - 1 || PaneRange(last).Empty()) {
    return Hit{std::min(line->first_byte + column / 3, last), DumpPane::kHex};
  }
  for (std::size_t byte = line->first_byte; byte <= last; ++byte) {
    if (position < pane_[byte].end) return Hit{byte, DumpPane::kText};
  }
  return Hit{last, DumpPane::kText};
}

std::string HexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::string PaneText(std::string_view bytes, const DisplayGlyphs& glyphs) {
  std::string pane;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    pane += b < 0x20 ? '\xA5' : b == 0xFF ? ' ' : c;
  }
  return DecodeCp932ForDisplay(pane, glyphs);
}

}  // namespace peruton
