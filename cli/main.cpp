// peruton-cli: the header inspection for scripts and machines without a display.
#include <atomic>
#include <string>
#include <vector>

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
  const auto options = [&] {
    // The arguments in UTF-8 (on Windows from the UTF-16 command line), behind the program's
    // name. The options keep what they need: this copy goes before the run, whose memory may
    // then reuse it (ten thousand paths on the command line are a megabyte).
    const std::vector<std::string> arguments = peruton::ProgramArguments(argc, argv);
    std::vector<const char*> args{argc > 0 ? argv[0] : "peruton-cli"};
    for (const std::string& argument : arguments) args.push_back(argument.c_str());
    return peruton::ParseCliOptions(static_cast<int>(args.size()), args.data());
  }();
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
