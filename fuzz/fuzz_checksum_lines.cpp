// Checksum-file lines: arbitrary bytes split at newlines, each line parsed as --check parses it
// with the one reader of a run, as a file's lines or (the first byte odd) standard input's. Every
// entry must have hex digits of its algorithm's length in lower case and, written back (a BSD
// line, or an SFV one for CRC-32) and read again, give the same entry.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "hash/checksum_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool from_stdin = data[0] & 1;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  peruton::ChecksumLineReader reader;
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const peruton::ChecksumLine parsed = reader.Parse(line, from_stdin);
    if (parsed.kind != peruton::ChecksumLine::Kind::kEntry) continue;
    if (parsed.hex.size() != peruton::ChecksumHexLength(parsed.algorithm)) std::abort();
    for (char c : parsed.hex) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) std::abort();
    }
    if (from_stdin && parsed.name == "-") std::abort();
    // CRC-32 has no BSD tag to write: only SFV, which holds names without line breaks.
    const peruton::ChecksumStyle style = parsed.algorithm == peruton::ChecksumAlgorithm::kCrc32
                                             ? peruton::ChecksumStyle::kSfv
                                             : peruton::ChecksumStyle::kBsd;
    std::optional<std::string> written =
        peruton::ChecksumFileLine(style, parsed.algorithm, parsed.hex, parsed.name);
    if (!written) continue;
    written->pop_back();
    peruton::ChecksumLineReader fresh;
    // An SFV line was one that no GNU reading took: a reader that has met a two-blank line, and
    // so refuses one-blank lines, reads its written form the same way.
    if (style == peruton::ChecksumStyle::kSfv) fresh.Parse(std::string(64, '0') + "  x", false);
    const peruton::ChecksumLine again = fresh.Parse(*written, false);
    if (again.kind != peruton::ChecksumLine::Kind::kEntry || again.name != parsed.name ||
        again.hex != parsed.hex || again.algorithm != parsed.algorithm) {
      std::abort();
    }
  }
  return 0;
}
