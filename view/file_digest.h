// Whole-file digests of one file as the views report them: which were asked for, and what the
// file gave.
#pragma once

#include <optional>
#include <string>

#include "hash/file_digester.h"
#include "hash/running_digests.h"

namespace peruton {

// The digests asked for on the command line.
using DigestRequest = DigestSwitches;

// What the digest of one file gave. A failed, cancelled or skipped digest has ok false.
struct DigestResult {
  DigestRequest asked;
  bool ok = false;
  // Lower-case hex of the digests asked for, when ok.
  std::string md5, crc16, crc32, sha1, sha256, sha512;
  std::string line;  // the hash line, or kCancelledText
  // Why the digest failed, when it did not merely stop: an open or read that failed, or a file
  // whose length moved while it was read. Such a file is an error row.
  std::optional<FileError> failure;
};

// A digest text with its hex letters A-F in lower case, as the command line prints digests.
std::string Lower(std::string text);

// Digests the file of `opened` (whose header was read from it) once with every engine asked
// for. `digester` keeps the switches of the request; its pause hook is the caller's.
DigestResult DigestFile(FileDigester& digester, const DigestRequest& request, OpenedFile opened);
// The same with the switches of `digester` as they stand when it starts; the hash line follows
// switches changed during the run's pauses.
DigestResult DigestOpened(FileDigester& digester, OpenedFile opened);

// The result of finished digests `texts` (upper- or lower-case) of the engines `asked`: ok, with
// their lower-case texts and hash line.
DigestResult Digested(const DigestRequest& asked, const DigestTexts& texts);

// The result of a file that was not digested (its header could not be read, or the run was
// interrupted before it).
DigestResult NotDigested(const DigestRequest& request);

}  // namespace peruton
