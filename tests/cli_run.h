// Runs the built peruton-cli as a whole process for end-to-end tests.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testutil.h"
#ifdef _WIN32
#include "platform/exedir.h"
#include "platform/utf16.h"
#endif

namespace peruton::test {

struct CliResult {
  int status;
  std::string out, err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

#ifdef _WIN32
// Quotes one argument the way CommandLineToArgvW splits it back.
inline std::string Quote(const std::string& arg) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// Runs `program` with the command-line text `args` (already quoted), and collects its exit status,
// standard output and standard error. Standard input is a pipe that `input` is written into, or
// none without it. No shell is involved, so the command line is not held to cmd.exe's length
// limit.
inline CliResult RunProgram(const TempDir& dir, const std::string& program, const std::string& args,
                            const std::string* input = nullptr) {
  std::wstring command = WideFromUtf8(Quote(program) + " " + args);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const std::string out_path = dir.Path("stdout"), err_path = dir.Path("stderr");
  HANDLE out = ::CreateFileW(WideFromUtf8(out_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE err = ::CreateFileW(WideFromUtf8(err_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  HANDLE read_end = nullptr, write_end = nullptr;
  if (input && ::CreatePipe(&read_end, &write_end, &inherit, 0)) {
    ::SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);  // the child's end only
    startup.hStdInput = read_end;
  }
  PROCESS_INFORMATION process{};
  DWORD status = ~DWORD{0};
  if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
    if (write_end) {
      ::CloseHandle(read_end);
      read_end = nullptr;
      // The child reads all of it, so the pipe never stays full.
      for (std::size_t at = 0; at < input->size();) {
        DWORD wrote = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(input->size() - at, 1 << 16));
        if (!::WriteFile(write_end, input->data() + at, piece, &wrote, nullptr)) break;
        at += wrote;
      }
      ::CloseHandle(write_end);
      write_end = nullptr;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  if (read_end) ::CloseHandle(read_end);
  if (write_end) ::CloseHandle(write_end);
  ::CloseHandle(out);
  ::CloseHandle(err);
  return {static_cast<int>(status), Slurp(out_path), Slurp(err_path)};
}

// peruton-cli.exe beside the test program. A `prefix` (a command to run it under) has no meaning
// here; tests that need one are POSIX-only.
inline CliResult RunCli(const TempDir& dir, const std::string& args) {
  return RunProgram(dir, ExeDir() + "peruton-cli.exe", args);
}
#else
// Single-quotes a path for the shell; test paths hold no single quote.
inline std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

// Runs `prefix` peruton-cli `args` (both already shell-quoted) with no standard input and
// collects its exit status, standard output and standard error.
inline CliResult RunCli(const TempDir& dir, const std::string& args,
                        const std::string& prefix = "") {
  std::string out = dir.Path("stdout"), err = dir.Path("stderr");
  std::string command = prefix + " " + std::string(PERUTON_CLI) + " " + args + " </dev/null >'" +
                        out + "' 2>'" + err + "'";
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

// Runs `before` peruton-cli `args` `after` through the shell: `before` may pipe standard input
// in ("cat 'f' |") and `after` may redirect a stream again (">/dev/full"), since the later
// redirection wins. Collects what reached the usual files.
inline CliResult RunCliShell(const TempDir& dir, const std::string& before, const std::string& args,
                             const std::string& after = "") {
  std::string out = dir.Path("stdout"), err = dir.Path("stderr");
  std::string command = before + " " + std::string(PERUTON_CLI) + " " + args + " >'" + out +
                        "' 2>'" + err + "' " + after;
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}
#endif

}  // namespace peruton::test
