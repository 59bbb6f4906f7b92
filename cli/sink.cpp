// The command line's output streams: a file descriptor, or a text that tests read back.
#include "cli/sink.h"

#include <unistd.h>

#include <cerrno>

namespace peruton {

bool FdSink::Write(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (error_ != 0) return false;
  while (!text.empty()) {
    const ssize_t written = ::write(fd_, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

int FdSink::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

bool StringSink::Write(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (error_ != 0) return false;
  if (capacity_ != std::string::npos && text.size() > capacity_ - text_.size()) {
    error_ = fail_with_;
    return false;
  }
  text_ += text;
  return true;
}

int StringSink::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

std::string StringSink::Text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

}  // namespace peruton
