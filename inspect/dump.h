// The hex dump of a file's first bytes: 16 bytes a line, hex groups then a character pane.
#pragma once

#include <string>
#include <string_view>

namespace peruton {

// Largest number of bytes the header reader takes from the start of a file.
inline constexpr std::size_t kHeaderSize = 1024;

// The dump of `bytes` (CP932 bytes). A full line is 16 groups "XX ", two blanks, the pane (one
// byte a column: 00-1F as A5 "･", FF as a blank, others as they stand), one blank and CR LF. A
// last line of fewer than 16 bytes has its hex groups only.
std::string BuildDump(std::string_view bytes);

}  // namespace peruton
