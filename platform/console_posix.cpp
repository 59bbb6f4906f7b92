// Standard streams as file descriptors, Ctrl-C as SIGINT, arguments as argv gives them.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"

namespace peruton {
namespace {

int Descriptor(StandardStream stream) {
  return stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
}

void (*interrupt_handler)() = nullptr;

void OnSigint(int) {
  interrupt_handler();
}

}  // namespace

bool IsTerminal(StandardStream stream) {
  return ::isatty(Descriptor(stream)) == 1;
}

int WriteStandard(StandardStream stream, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(Descriptor(stream), text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

void CatchFirstInterrupt(void (*handler)()) {
  interrupt_handler = handler;
  struct sigaction action {};
  action.sa_handler = OnSigint;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND gives the second Ctrl-C its default action.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
}

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace peruton
