// The progress bar of long digests on a terminal's stderr.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "cli/sink.h"

namespace peruton {

// One status line on stderr, redrawn in place. Files that finish within `show_after` (a second)
// never show it; after that it is redrawn at most ten times a second. Several workers may
// report; the line shows whichever reported last.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  using Now = std::function<Clock::time_point()>;

  // `enabled` false makes every call do nothing (stderr is not a terminal). The line goes to
  // `err`; `now` reads the clock (the steady clock when empty).
  ProgressLine(bool enabled, OutputSink& err, Clock::duration show_after = std::chrono::seconds(1),
               Now now = {})
      : enabled_(enabled), err_(err), show_after_(show_after), now_(std::move(now)) {}

  // The time by the line's clock; a digest takes its start from it.
  Clock::time_point Time() const { return now_ ? now_() : Clock::now(); }

  // A digest of `name` that started at `start` has read `done` of `size` bytes, `percent` done.
  void Report(const std::string& name, Clock::time_point start, std::uint64_t done,
              std::uint64_t size, int percent);
  // Erases the line if it is shown; call before writing to a terminal's stdout.
  void Clear();

 private:
  const bool enabled_;
  OutputSink& err_;
  const Clock::duration show_after_;
  const Now now_;
  std::mutex mutex_;
  bool shown_ = false;
  Clock::time_point last_draw_{};
};

// The text of the line: name (its control characters escaped), percent, bytes done of size, and
// the rate in MB/s.
std::string ProgressText(const std::string& name, int percent, std::uint64_t done,
                         std::uint64_t size, double seconds);

}  // namespace peruton
