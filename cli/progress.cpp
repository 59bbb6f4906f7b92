// The progress line that a long digest shows on a terminal's standard error.
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

#include "platform/numfmt.h"

namespace peruton {
namespace {

// A progress line that cannot be written is simply not seen.
void WriteStderr(const char* text, std::size_t n) {
  const ssize_t written = ::write(STDERR_FILENO, text, n);
  static_cast<void>(written);
}

}  // namespace

std::string ProgressText(const std::string& name, int percent, std::uint64_t done,
                         std::uint64_t size, double seconds) {
  char rate[32];
  const double mb_per_s = seconds > 0 ? static_cast<double>(done) / seconds / 1e6 : 0.0;
  std::snprintf(rate, sizeof rate, "%.0f MB/s", mb_per_s);
  return name + "  " + std::to_string(percent) + "%  " +
         FormatSizeText(static_cast<std::int64_t>(done)) + " / " +
         FormatSizeText(static_cast<std::int64_t>(size)) + " bytes  " + rate;
}

void ProgressLine::Report(const std::string& name, Clock::time_point start, std::uint64_t done,
                          std::uint64_t size, int percent) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - start < std::chrono::seconds(1)) return;
  std::lock_guard lock(mutex_);
  if (shown_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  shown_ = true;
  const double seconds = std::chrono::duration<double>(now - start).count();
  // Carriage return, the text, then erase what an older, longer text left to its right.
  const std::string line = "\r" + ProgressText(name, percent, done, size, seconds) + "\033[K";
  WriteStderr(line.data(), line.size());
}

void ProgressLine::Clear() {
  if (!enabled_) return;
  std::lock_guard lock(mutex_);
  if (!shown_) return;
  shown_ = false;
  static constexpr char kErase[] = "\r\033[K";
  WriteStderr(kErase, sizeof kErase - 1);
}

}  // namespace peruton
