// Where the command line's output goes: standard output and standard error, or a test's text.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace peruton {

// A byte stream the run writes to. Writes may come from several threads (the progress line is
// drawn by the workers); each write goes out whole.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all of `text`. False when it could not: the stream is then failed and stays so.
  virtual bool Write(std::string_view text) = 0;
  // The system's error number of the first failed write, 0 while none failed.
  virtual int Error() const = 0;
};

// Standard output or standard error, as the host writes them: bytes unchanged into a file or
// pipe, text to a console (see platform/console.h). A write to a closed pipe ends a POSIX process
// by SIGPIPE when that signal keeps its default action; when it is ignored the write fails with
// EPIPE like any other failure.
class StandardSink final : public OutputSink {
 public:
  explicit StandardSink(StandardStream stream) : stream_(stream) {}
  bool Write(std::string_view text) override;
  int Error() const override;

 private:
  const StandardStream stream_;
  mutable std::mutex mutex_;
  int error_ = 0;
};

// Collects everything written, for tests; a write fails with `fail_with` once the text would
// pass `capacity` bytes.
class StringSink final : public OutputSink {
 public:
  explicit StringSink(std::size_t capacity = std::string::npos, int fail_with = 0)
      : capacity_(capacity), fail_with_(fail_with) {}
  bool Write(std::string_view text) override;
  int Error() const override;
  std::string Text() const;

 private:
  const std::size_t capacity_;
  const int fail_with_;
  mutable std::mutex mutex_;
  std::string text_;
  int error_ = 0;
};

}  // namespace peruton
