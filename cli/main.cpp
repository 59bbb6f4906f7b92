// peruton-cli: the header inspection for scripts and machines without a display.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "cli/options.h"
#include "cli/run.h"

namespace {

// Set by Ctrl-C while digests run.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int) {
  interrupted.store(true, std::memory_order_relaxed);
}

// Catches the first Ctrl-C; a second one ends the program at once, as it would without digests.
void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  peruton::CliOptions options;
  const std::string usage_error = peruton::ParseCliOptions(argc, argv, options);
  peruton::FdSink out(STDOUT_FILENO), err(STDERR_FILENO);
  if (!usage_error.empty()) return peruton::ReportUsageError(usage_error, err);
  if (options.digests.Any()) CatchInterrupt();
  peruton::RunHooks hooks;
  hooks.interrupted = &interrupted;
  hooks.progress = ::isatty(STDERR_FILENO);
  return peruton::RunCli(options, out, err, hooks);
}
