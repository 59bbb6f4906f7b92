// The checksum-file lines of --sums.
#include "cli/sums.h"

namespace peruton {

// Turns one record's digests into checksum lines by walking a fixed table of algorithms and
// skipping those not asked for. CRC-16 has no entry there, so asking for it adds nothing.
bool AppendSumsLines(std::string& out, ChecksumStyle style, const DigestRequest& request,
                     const FileInspection& record) {
  // Having no digests counts as success, so false means only an unwritable line.
  if (!record.digest || !record.digest->ok) return true;
  const DigestResult& d = *record.digest;
  const DigestTexts texts{d.md5, d.crc16, d.crc32, d.sha1, d.sha256, d.sha512};
  const DigestSwitches asked = request;
  const std::pair<bool, ChecksumAlgorithm> order[] = {
      {asked.md5, ChecksumAlgorithm::kMd5},       {asked.sha1, ChecksumAlgorithm::kSha1},
      {asked.sha256, ChecksumAlgorithm::kSha256}, {asked.sha512, ChecksumAlgorithm::kSha512},
      {asked.crc32, ChecksumAlgorithm::kCrc32},
  };
  for (const auto& [on, algorithm] : order) {
    if (!on) continue;
    const std::optional<std::string> line =
        ChecksumFileLine(style, algorithm, TextOf(texts, algorithm), record.path);
    // Lines appended before this one stay in `out`.
    if (!line) return false;
    out += *line;
  }
  return true;
}

}  // namespace peruton
