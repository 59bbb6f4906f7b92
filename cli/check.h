// --check and --expect: digests compared with the ones a checksum file or the command line
// gives, answered as `sha256sum -c` answers.
#pragma once

#include "cli/options.h"
#include "cli/run.h"
#include "cli/sink.h"

namespace peruton {

// Checks the files named by the checksum files of `options.files` ("-": standard input), each
// name taken relative to the current folder as sha256sum takes it, so that one command can stand
// for the other in scripts. Prints "NAME: OK", "NAME: FAILED" or "NAME: FAILED open or read" for
// each line in the order of the file (as --quiet and --status allow), the warnings of sha256sum on
// `err`, and returns 0 when every listed file was read and matched, 1 otherwise (130 when
// interrupted). The files are digested side by side on the batch digester, `options.jobs` groups
// at once.
int RunCheck(const CliOptions& options, OutputSink& out, OutputSink& err, const RunHooks& hooks);

// Digests the one FILE of `options` with the algorithm of `options.expect` and prints the verdict
// as --check does: 0 when it matches, 1 when not or when the file could not be read.
int RunExpect(const CliOptions& options, OutputSink& out, OutputSink& err, const RunHooks& hooks);

}  // namespace peruton
