// The program's standard streams, its command line, Ctrl-C and requests to end, as the host gives
// them.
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
// process by SIGPIPE when that signal keeps its default action. On POSIX, a write to a pipe,
// socket or terminal whose reader has stalled is given up once an interrupt caught by
// CatchInterrupts has come and the reader took nothing for some 200 ms (EINTR): the lines
// written before stay whole, only a line longer than PIPE_BUF bytes may be cut.
int WriteStandard(StandardStream stream, std::string_view text);

// Opens the null device on each of the standard descriptors 0, 1 and 2 that is closed, so that no
// file the program opens takes its number and is read as standard input or written as output.
// It is opened for the direction the stream is not used in: a read of a closed standard input and
// a write to a closed standard output or error still fail with EBADF, as on the closed descriptor.
// Call it first, before anything opens a file. On Windows it does nothing: standard handles are
// not numbered slots that an opened file could take.
void ReserveStandardDescriptors();

// Catches every Ctrl-C and request to end the program (POSIX: SIGINT and SIGTERM; Windows:
// Ctrl-C, Ctrl-Break, and the close, logoff and shutdown of the console) and calls `handler` with
// the exit status it asks for: 130 for Ctrl-C or Ctrl-Break, 143 for a request to end. A second
// one is caught too, so the program always ends by its own path, with whole lines; a signal
// ignored when the program started stays ignored (POSIX). A read of
// standard input that waits for data ends as a failed read (EINTR on POSIX, the cancelled read's
// error on Windows) once one has come. The handler runs inside a signal handler (POSIX) or on a
// thread of the system's (Windows), so it may only use lock-free atomics.
void CatchInterrupts(void (*handler)(int status));

// The program's arguments in UTF-8, its name first, valid for the whole run: argv itself on POSIX,
// not copied; on Windows taken from the UTF-16 command line and converted to UTF-8, whatever the
// ANSI code page, and kept.
struct ArgumentVector {
  int count = 0;
  const char* const* values = nullptr;
};
ArgumentVector ProgramArgumentVector(int argc, const char* const* argv);

// The arguments after the program's name, as ProgramArgumentVector gives them.
inline std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  const ArgumentVector all = ProgramArgumentVector(argc, argv);
  return all.count > 1 ? std::vector<std::string>(all.values + 1, all.values + all.count)
                       : std::vector<std::string>();
}

// Ends the process with `status`; what it wrote has already gone out, as the standard sinks do
// not buffer. On Windows the process ends without the libraries' detach code: QtCore, once other
// threads of the run used it, can hang there at exit under Wine.
[[noreturn]] void EndProcess(int status);

}  // namespace peruton
