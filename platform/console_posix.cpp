// Standard streams as file descriptors, Ctrl-C as SIGINT and requests to end as SIGTERM,
// arguments as argv gives them.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/console.h"
#include "platform/interrupt_posix.h"

namespace peruton {
namespace {

int Descriptor(StandardStream stream) {
  return stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
}

void (*interrupt_handler)(int) = nullptr;
// A pipe that the signal handler writes a byte into and that nobody drains: once written, it
// stays readable, so every wait for input, now or later, sees the interrupt. Both set before
// the handler is installed.
int wake_read = -1;
int wake_write = -1;

void OnSignal(int signal) {
  const int saved_errno = errno;
  // The shell's status of a process a signal ended: 128 and the signal's number.
  interrupt_handler(128 + signal);
  const char byte = 0;
  // A full pipe is readable already, and a signal handler has nobody to tell of a failure.
  [[maybe_unused]] const ssize_t written = ::write(wake_write, &byte, 1);
  errno = saved_errno;
}

}  // namespace

bool IsTerminal(StandardStream stream) {
  return ::isatty(Descriptor(stream)) == 1;
}

int WriteStandard(StandardStream stream, std::string_view text) {
  const int fd = Descriptor(stream);
  // A pipe, socket or terminal whose reader has stopped would hold a write for ever, deaf to
  // signals (they restart it): there the text goes in pieces of whole lines that fit at once
  // (PIPE_BUF bytes, which a pipe with room takes whole), each after a wait that an interrupt
  // ends. A regular file, and the null device, which discards what it is given at once, take it
  // in one write.
  struct stat st;
  const bool examined = ::fstat(fd, &st) == 0;
  const bool null_device =
      examined && S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3;
  const bool may_stall = examined && !S_ISREG(st.st_mode) && !null_device;
  while (!text.empty()) {
    std::size_t n = text.size();
    if (may_stall) {
      if (!WaitForOutput(fd)) return EINTR;
      if (n > PIPE_BUF) {
        // A line longer than that goes in pieces; one given up halfway stays cut.
        const std::size_t line_end = text.substr(0, PIPE_BUF).rfind('\n');
        n = line_end == std::string_view::npos ? PIPE_BUF : line_end + 1;
      }
    }
    const ssize_t written = ::write(fd, text.data(), n);
    if (written < 0) {
      // A signal that cuts a write short does not end it: the rest follows, so no line is left
      // half written.
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

void ReserveStandardDescriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is fd as those below it are open by now.
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (null >= 0 && null != fd) ::close(null);
  }
}

void CatchInterrupts(void (*handler)(int)) {
  interrupt_handler = handler;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read = wake[0];
    wake_write = wake[1];
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls go on; the waits that must end early watch the pipe.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM}) {
    // A signal ignored from the start stays ignored, as a shell leaves Ctrl-C to the commands it
    // runs in the background.
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

// How long a write waits for a reader that takes nothing, once an interrupt has come. A reader
// that reads gets the rest of the output, whole; one that has stalled holds the run no longer.
constexpr int kStalledReaderGraceMs = 200;

bool WaitForOutput(int fd) {
  if (wake_read < 0) return true;
  pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_read, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return true;  // the write that follows meets and reports the failure
    }
    // Room, or an error the write will meet.
    if (fds[0].revents != 0) return true;
    if (fds[1].revents == 0) continue;
    pollfd out{fd, POLLOUT, 0};
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStalledReaderGraceMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      const int ready = ::poll(&out, 1, static_cast<int>(left.count()));
      if (ready > 0) return true;
      if (ready == 0) return false;
      if (errno != EINTR) return true;
    }
  }
}

bool WaitForInput(int fd) {
  // Without interrupts caught, the wait is for the descriptor alone: a FIFO with no writer yet
  // would read as ended at once.
  const bool watched = wake_read >= 0;
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_read, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, watched ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return true;  // the read that follows meets and reports the failure
    }
    if (watched && fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

ArgumentVector ProgramArgumentVector(int argc, const char* const* argv) {
  return {argc, argv};
}

void EndProcess(int status) {
  std::exit(status);
}

}  // namespace peruton
