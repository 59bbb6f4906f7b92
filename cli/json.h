// JSON text for the command line's --json output.
#pragma once

#include <string>
#include <string_view>

namespace peruton {

// Appends `text` as a quoted JSON string. Quotes, backslashes and control characters are
// escaped; every byte that is not part of a well-formed UTF-8 sequence becomes U+FFFD, so the
// output is valid UTF-8 whatever bytes a path holds.
void AppendJsonString(std::string& out, std::string_view text);

// Length of the well-formed UTF-8 sequence at the start of `s` (not empty), or 0 when there is
// none (overlong forms, surrogates and values past U+10FFFF are not well-formed).
std::size_t Utf8SequenceLength(std::string_view s);

// True when all of `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// The bytes of `bytes` as lower-case hex, two digits each.
std::string HexBytes(std::string_view bytes);

}  // namespace peruton
