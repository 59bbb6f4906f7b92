// JSON text for the command line's --json output.
#pragma once

#include <string>
#include <string_view>

namespace peruton {

// Appends `text` as a quoted JSON string. Quotes, backslashes and control characters are
// escaped; every byte that is not part of a well-formed UTF-8 sequence becomes U+FFFD, so the
// output is valid UTF-8 whatever bytes a path holds.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace peruton
