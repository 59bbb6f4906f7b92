// What the digest of one file gave, as every run returns it and every view reports it.
#pragma once

#include <optional>
#include <string>

#include "hash/running_digests.h"
#include "platform/file.h"

namespace peruton {

// The digests asked for.
using DigestRequest = DigestSwitches;

// What a digest's cell says of a file that was not digested: the run was cancelled, failed or
// never started.
inline constexpr const char* kCancelledText = "キャンセル！！";

// What the digest of one file gave. A failed, cancelled or skipped digest has ok false.
struct [[nodiscard]] DigestResult {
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

// The hash line the views show: for each switch that is on, in the order MD5, CRC-16, CRC-32,
// SHA-1, SHA-256, SHA-512, "  MD5 = ", "  CRC16 = ", "  CRC32 = ", "  SHA1 = ", "  SHA256 = " or
// "  SHA512 = " followed by that text (upper- or lower-case) in lower case.
std::string DigestLine(const DigestSwitches& on, const DigestTexts& texts);

// The result of finished digests `texts` (upper- or lower-case) of the engines `asked`: ok, with
// their lower-case texts and hash line.
DigestResult Digested(const DigestRequest& asked, const DigestTexts& texts);

// The result of a file that was not digested (its header could not be read, the run was
// cancelled or interrupted before it), with the reason when it failed.
DigestResult NotDigested(const DigestRequest& request,
                         std::optional<FileError> failure = std::nullopt);

}  // namespace peruton
