// Standard streams as Win32 handles (UTF-16 to a console), Ctrl-C through SetConsoleCtrlHandler,
// arguments from the UTF-16 command line.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <atomic>

#include "platform/console.h"
#include "platform/utf16.h"

namespace peruton {
namespace {

HANDLE Handle(StandardStream stream) {
  return ::GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

void (*interrupt_handler)() = nullptr;
std::atomic<bool> interrupted_once{false};

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;
  // The second Ctrl-C falls through to the default handler, which ends the process.
  if (interrupted_once.exchange(true)) return FALSE;
  interrupt_handler();
  return TRUE;
}

}  // namespace

bool IsTerminal(StandardStream stream) {
  return IsConsole(Handle(stream));
}

int WriteStandard(StandardStream stream, std::string_view text) {
  HANDLE handle = Handle(stream);
  if (IsConsole(handle)) {
    // Each write is whole lines or a whole progress line, so no character is split between two.
    std::wstring wide = WideFromUtf8(text);
    std::wstring_view rest(wide);
    while (!rest.empty()) {
      DWORD written = 0;
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 14));
      if (!::WriteConsoleW(handle, rest.data(), chunk, &written, nullptr)) {
        return static_cast<int>(::GetLastError());
      }
      rest.remove_prefix(written);
    }
    return 0;
  }
  while (!text.empty()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    if (!::WriteFile(handle, text.data(), chunk, &written, nullptr)) {
      return static_cast<int>(::GetLastError());
    }
    text.remove_prefix(written);
  }
  return 0;
}

void CatchFirstInterrupt(void (*handler)()) {
  interrupt_handler = handler;
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

std::vector<std::string> ProgramArguments(int, const char* const*) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace peruton
