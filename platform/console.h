// The program's standard streams, its command line and Ctrl-C, as the host gives them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace peruton {

enum class StandardStream { kOutput, kError };

// True when the stream is a terminal (a console on Windows).
bool IsTerminal(StandardStream stream);

// Writes all of `text`. Into a file or pipe the bytes go unchanged, with no line-end translation;
// a Windows console is given the text as UTF-8 decoded to UTF-16 (WriteConsoleW). Returns 0, or
// the system's error number of the write that failed. A write to a closed pipe ends a POSIX
// process by SIGPIPE when that signal keeps its default action.
int WriteStandard(StandardStream stream, std::string_view text);

// Calls `handler` on the first Ctrl-C; a second one ends the program as it would have without.
// The handler runs inside a signal handler (POSIX) or on a thread of the system's (Windows), so
// it may only set a lock-free atomic.
void CatchFirstInterrupt(void (*handler)());

// The arguments after the program's name: as given on POSIX; on Windows taken from the UTF-16
// command line and converted to UTF-8, whatever the ANSI code page.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

}  // namespace peruton
