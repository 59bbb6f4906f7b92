// Names and texts taken from files, made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace peruton {

// `text` with every byte a terminal could act on shown escaped, as `ls -b` shows names: \a \b
// \t \n \v \f \r by their letters, the other control characters (C0, DEL, and C1 as UTF-8),
// the bidirectional formatting characters (which would turn the text after them around on the
// screen) and every byte that is not part of well-formed UTF-8 as a backslash and three octal
// digits per byte (ESC is \033, RLO \342\200\256), and a backslash doubled where it is not a
// folder separator, so no escape can be read as a name's own text and no two different texts
// show alike. A name with a line feed then stays on its line and an escape sequence in it
// reaches the terminal as text. Every text from outside the program that goes to a terminal
// (names, texts read from files, the file-type database's names and descriptions) goes
// through it.
std::string TerminalText(std::string_view text);

}  // namespace peruton
