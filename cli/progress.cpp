// The progress line that a long digest shows on a terminal's standard error.
#include "cli/progress.h"

#include <cstdio>

#include "cli/terminal_text.h"
#include "platform/numfmt.h"

namespace peruton {
std::string ProgressText(const std::string& name, int percent, std::uint64_t done,
                         std::uint64_t size, double seconds) {
  char rate[32];
  const double mb_per_s = seconds > 0 ? static_cast<double>(done) / seconds / 1e6 : 0.0;
  std::snprintf(rate, sizeof rate, "%.0f MB/s", mb_per_s);
  return TerminalText(name) + "  " + std::to_string(percent) + "%  " +
         FormatSizeText(static_cast<std::int64_t>(done)) + " / " +
         FormatSizeText(static_cast<std::int64_t>(size)) + " bytes  " + rate;
}

void ProgressLine::Report(const std::string& name, Clock::time_point start, std::uint64_t done,
                          std::uint64_t size, int percent) {
  if (!enabled_) return;
  const Clock::time_point now = Time();
  if (now - start < show_after_) return;
  std::lock_guard lock(mutex_);
  if (shown_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  shown_ = true;
  const double seconds = std::chrono::duration<double>(now - start).count();
  // Carriage return, the text, then erase what an older, longer text left to its right.
  const std::string line = "\r" + ProgressText(name, percent, done, size, seconds) + "\033[K";
  err_.Write(line);
}

void ProgressLine::Clear() {
  if (!enabled_) return;
  std::lock_guard lock(mutex_);
  if (!shown_) return;
  shown_ = false;
  err_.Write("\r\033[K");
}

}  // namespace peruton
