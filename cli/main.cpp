// peruton-cli: the header inspection for scripts and machines without a display.
#include <atomic>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/run.h"
#include "platform/console.h"

namespace {

// Set by Ctrl-C while digests run.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt() {
  interrupted.store(true, std::memory_order_relaxed);
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments in UTF-8 (on Windows from the UTF-16 command line), behind the program's name.
  const std::vector<std::string> arguments = peruton::ProgramArguments(argc, argv);
  std::vector<const char*> args{argc > 0 ? argv[0] : "peruton-cli"};
  for (const std::string& argument : arguments) args.push_back(argument.c_str());
  peruton::CliOptions options;
  const std::string usage_error =
      peruton::ParseCliOptions(static_cast<int>(args.size()), args.data(), options);
  peruton::StandardSink out(peruton::StandardStream::kOutput);
  peruton::StandardSink err(peruton::StandardStream::kError);
  if (!usage_error.empty()) return peruton::ReportUsageError(usage_error, err);
  // The first Ctrl-C cancels the digest; a second one ends the program at once, as it would
  // without digests.
  if (options.digests.Any()) peruton::CatchFirstInterrupt(OnInterrupt);
  peruton::RunHooks hooks;
  hooks.interrupted = &interrupted;
  hooks.progress = peruton::IsTerminal(peruton::StandardStream::kError);
  return peruton::RunCli(options, out, err, hooks);
}
