// Where each byte of a hex dump stands in the dump's shown text, and which byte a position of
// that text belongs to, so a view can keep a byte cursor over a dump it shows unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp932.h"

namespace peruton {

// The two panes of a dump line: the hex groups and the character pane.
enum class DumpPane { kHex, kText };

// Positions count as a text view counts them: UTF-16 code units, each line break one position.
struct TextRange {
  std::size_t begin = 0, end = 0;
  bool Empty() const { return begin == end; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

class DumpMap {
 public:
  DumpMap() = default;
  // `dump` as the header reader builds it (CP932 bytes, 16 bytes a line); `glyphs` as the view
  // draws it. Hex groups that are not two hex digits end the map there.
  DumpMap(std::string_view dump, const DisplayGlyphs& glyphs);

  // The text to show, in UTF-8: the same as DecodeCp932ForDisplay(dump, glyphs).
  const std::string& ShownText() const { return shown_; }
  // The bytes the dump shows, read back from its hex groups.
  const std::string& Bytes() const { return bytes_; }
  std::size_t ByteCount() const { return bytes_.size(); }

  // The two hex digits of `byte`.
  TextRange HexRange(std::size_t byte) const;
  // The pane character(s) that show `byte` (a two-byte character shows two bytes); empty for
  // the bytes of a last line, which has no pane.
  TextRange PaneRange(std::size_t byte) const;

  struct Hit {
    std::size_t byte = 0;
    DumpPane pane = DumpPane::kHex;
    friend bool operator==(const Hit&, const Hit&) = default;
  };
  // The byte whose hex group (digits and blank) or pane character holds the character at
  // `position`; the blanks between the panes and after the pane go to the nearest byte of the
  // line, positions past the end to the last byte. Nothing for a dump without bytes.
  std::optional<Hit> ByteAt(std::size_t position) const;

 private:
  struct Line {
    std::size_t begin = 0;       // position of the line's first character
    std::size_t first_byte = 0;  // offset of its first byte
    std::size_t bytes = 0;       // 16, or fewer on a last line without pane
  };
  std::string shown_;
  std::string bytes_;
  std::vector<TextRange> pane_;  // by byte
  std::vector<Line> lines_;
};

// "50 4B 03 04": each byte as two upper-case hex digits, one blank between bytes.
std::string HexText(std::string_view bytes);
// The bytes as the character pane shows them (00-1F as "･", FF as a blank, the rest as CP932),
// decoded for display with `glyphs`, as one line.
std::string PaneText(std::string_view bytes, const DisplayGlyphs& glyphs);

}  // namespace peruton
