// Digests of a group of files for the command line, side by side on the batch digester.
#pragma once

#include <functional>
#include <vector>

#include "cli/file_kinds.h"
#include "cli/progress.h"
#include "hash/batch_digester.h"

namespace peruton {

// Digests the files of `records` together with `batch`, as the request asks, and sets each
// record's digest and digest cell as FileDigester::HashOpenedFile would: a failed or cancelled
// digest gives the cancelled text. Progress goes to `progress`; once `stop` returns true, no
// further file is started. Returns for each record whether it counts as started (one that does
// not is not to be shown). After a stop the group reads as if digested one file after another:
// every file after the first one the stop cut short counts as not started.
std::vector<char> DigestGroup(BatchDigester& batch, const DigestRequest& request,
                              const std::vector<FileInspection*>& records,
                              const std::function<bool()>& stop, ProgressLine& progress);

}  // namespace peruton
