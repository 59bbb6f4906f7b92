// One run of peruton-cli over its options: inspection, digests, order, output and exit status.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/sink.h"
#include "platform/file.h"

namespace peruton {

// What a run takes from the process around it.
struct RunHooks {
  // Set when the user interrupts (Ctrl-C) or the program is asked to end: running digests cancel
  // at their next pause, no further file is started, standard input read in part is left out,
  // the files before the first one not done are written, and the run ends with status 130.
  // Null: never.
  const std::atomic<bool>* interrupted = nullptr;
  // Draw the progress line of long digests on `err` (it is a terminal).
  bool progress = false;
  // How long a digest runs before the progress line shows, and the clock it is measured by
  // (the steady clock when empty).
  std::chrono::steady_clock::duration progress_after = std::chrono::seconds(1);
  ProgressLine::Now clock;
  // Opens standard input, for the argument "-".
  std::function<std::unique_ptr<InputFile>()> standard_input = StandardInput;
  // Where the files named on the command line and the catalogue files are read from; the
  // host's when null.
  const FileSystem* files = nullptr;
};

// Runs peruton-cli with parsed, valid `options`, writing results to `out` and messages to
// `err`, and returns the exit status (ExitStatus): 130 when interrupted; else 1 when a file or
// folder could not be opened or read or a write failed (a failed standard output is named on `err`,
// except a closed pipe); else 3 when a file of a --fail-on kind was seen; else 0.
int RunCli(const CliOptions& options, OutputSink& out, OutputSink& err, const RunHooks& hooks);

// Names the failure of standard output on `err`, except a closed pipe, which ends quietly: its
// reader has all it wanted. Returns status 1.
int ReportOutputFailure(const OutputSink& out, OutputSink& err);

// Writes the message of bad usage and where to find the usage text to `err`; returns status 2.
int ReportUsageError(const std::string& message, OutputSink& err);

}  // namespace peruton
