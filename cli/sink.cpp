// The command line's output streams: standard output and error, or a text that tests read back.
#include "cli/sink.h"

namespace peruton {

bool StandardSink::Write(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (error_ != 0) return false;
  error_ = WriteStandard(stream_, text);
  return error_ == 0;
}

int StandardSink::Error() const {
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
