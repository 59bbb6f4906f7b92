// Standard streams as Win32 handles (UTF-16 to a console), Ctrl-C and requests to end through
// SetConsoleCtrlHandler, arguments from the UTF-16 command line.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/interrupt_win32.h"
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

void (*interrupt_handler)(int) = nullptr;
std::atomic<HANDLE> watched_stream{nullptr};
std::atomic<bool> interrupt_caught{false};

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      interrupt_handler(130);
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      interrupt_handler(143);
      break;
    default:
      return FALSE;
  }
  // A read of standard input or of a list waiting for its writer ends, failed, so the run can
  // end.
  interrupt_caught = true;
  ::CancelIoEx(::GetStdHandle(STD_INPUT_HANDLE), nullptr);
  if (HANDLE stream = watched_stream.load()) ::CancelIoEx(stream, nullptr);
  // After a close, logoff or shutdown the system ends the process as soon as this returns, so it
  // waits here for the run to end it (the system allows some seconds).
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void WatchStreamRead(HANDLE handle) {
  watched_stream = handle;
}

bool InterruptCaught() {
  return interrupt_caught;
}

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

void ReserveStandardDescriptors() {}

void CatchInterrupts(void (*handler)(int)) {
  interrupt_handler = handler;
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

ArgumentVector ProgramArgumentVector(int, const char* const*) {
  static const std::vector<std::string> arguments = [] {
    std::vector<std::string> converted;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return converted;
    for (int i = 0; i < count; ++i) converted.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return converted;
  }();
  static const std::vector<const char*> values = [] {
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    return pointers;
  }();
  return {static_cast<int>(values.size()), values.data()};
}

void EndProcess(int status) {
  std::fflush(nullptr);
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);  // not reached: the call above ends this process
}

}  // namespace peruton
