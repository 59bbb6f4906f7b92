// CP932 (Shift-JIS) bytes decoded to UTF-8 for display only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace peruton {

// Decodes CP932 bytes so that every byte keeps its column: a single-byte character stays one
// half-width character, a double-byte one becomes one full-width character, and a byte that
// does not decode (or decodes to a control character other than CR, LF and tab) becomes one
// U+FFFD. The result is always valid UTF-8.
std::string DecodeCp932ForDisplay(std::string_view bytes);

// How a display font draws the decoded dump: `fits` tells whether it has a glyph for `code` that
// takes exactly `columns` half-width columns; `one_column` and `two_columns` are glyphs it has
// of one and two columns, shown instead of what does not fit (a two-byte code whose character
// does not fit is shown as `two_columns`, or as two `one_column` when that is 0).
struct DisplayGlyphs {
  std::function<bool(char32_t code, int columns)> fits;
  char32_t one_column = U'.';
  char32_t two_columns = 0;
};

// As above, but every character is one that `glyphs.fits` accepts for its columns, or the
// replacement of those columns: a byte that does not decode is shown as `one_column`. CR and LF
// are kept as they are.
std::string DecodeCp932ForDisplay(std::string_view bytes, const DisplayGlyphs& glyphs);

}  // namespace peruton
