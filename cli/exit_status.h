// The exit statuses of peruton-cli, as its usage text lists them.
#pragma once

namespace peruton {

enum ExitStatus : int {
  kExitOk = 0,
  // A path named no file, a file, folder or list could not be read, the output could not be
  // written, or a digest did not match.
  kExitFailure = 1,
  kExitUsage = 2,
  kExitKindSeen = 3,  // a file of a --fail-on kind was seen
  // Ctrl-C; a request to end (SIGTERM) gets its own status from the signal's handler.
  kExitInterrupted = 130,
};

}  // namespace peruton
