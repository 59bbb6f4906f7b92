// Names and texts taken from files, made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace peruton {

// `text` with every byte a terminal could act on shown escaped, as `ls -b` shows names: \a \b
// \t \n \v \f \r by their letters, the other control characters (C0, DEL, and C1 as UTF-8)
// and every byte that is not part of well-formed UTF-8 as a backslash and three octal digits
// (ESC is \033), and a backslash doubled where it is not a folder separator, so no escape can
// be read as a name's own text. A name with a line feed then stays on its line and an escape
// sequence in it reaches the terminal as text.
std::string TerminalText(std::string_view text);

}  // namespace peruton
