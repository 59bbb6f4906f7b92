// CP932 (Shift-JIS) bytes decoded to UTF-8 for display only.
#pragma once

#include <string>
#include <string_view>

namespace peruton {

// Decodes CP932 bytes so that every byte keeps its column: a single-byte character stays one
// half-width character, a double-byte one becomes one full-width character, and a byte that
// does not decode (or decodes to a control character other than CR, LF and tab) becomes one
// U+FFFD. The result is always valid UTF-8.
std::string DecodeCp932ForDisplay(std::string_view bytes);

}  // namespace peruton
