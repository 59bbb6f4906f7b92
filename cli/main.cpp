// peruton-cli: the header inspection for scripts and machines without a display.
#include <atomic>

#include "cli/options.h"
#include "cli/run.h"
#include "platform/console.h"

namespace {

// Set by Ctrl-C or a request to end; the status is that of the first one.
std::atomic<bool> interrupted{false};
std::atomic<int> interrupt_status{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "set from a signal handler");

void OnInterrupt(int status) {
  int none = 0;
  interrupt_status.compare_exchange_strong(none, status, std::memory_order_relaxed);
  interrupted.store(true, std::memory_order_relaxed);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a file must never take the number of a closed standard stream.
  peruton::ReserveStandardDescriptors();
  // Every Ctrl-C and request to end is caught from the start, so the run always ends between
  // whole lines: no further file is started, digests and a waiting standard input stop.
  peruton::CatchInterrupts(OnInterrupt);
  // The arguments in UTF-8 (on Windows from the UTF-16 command line); on POSIX argv itself, as a
  // copy of ten thousand paths would cost more than the start of the run.
  const peruton::ArgumentVector arguments = peruton::ProgramArgumentVector(argc, argv);
  const auto options = peruton::ParseCliOptions(arguments.count, arguments.values);
  peruton::StandardSink out(peruton::StandardStream::kOutput);
  peruton::StandardSink err(peruton::StandardStream::kError);
  if (!options) return peruton::ReportUsageError(options.Error().text, err);
  peruton::RunHooks hooks;
  hooks.interrupted = &interrupted;
  hooks.progress = peruton::IsTerminal(peruton::StandardStream::kError);
  const int status = peruton::RunCli(*options, out, err, hooks);
  // The run knows only that it was interrupted; a request to end asks for its own status.
  peruton::EndProcess(status == peruton::kExitInterrupted && interrupt_status != 0
                          ? interrupt_status.load()
                          : status);
}
