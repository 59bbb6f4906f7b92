// Checksum files as people publish them, read and written line by line: GNU (`HEX  NAME`, as
// sha256sum writes it), BSD tags (`SHA256 (NAME) = HEX`) and SFV (`NAME CRC32`). Reading follows
// coreutils' `sha256sum -c` (blank lines, '#' comments, CR LF ends, escaped names, one-space
// lines) with the algorithm taken from the tag or the length of the hex digits; SFV lines and ';'
// comments as cksfv reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hash/running_digests.h"

namespace peruton {

enum class ChecksumAlgorithm { kMd5, kSha1, kSha256, kSha512, kCrc32 };

// The tag BSD lines and the summary texts name the algorithm by: MD5, SHA1, SHA256, SHA512, CRC32.
const char* ChecksumTag(ChecksumAlgorithm algorithm);
// The number of hex digits of its digest: 32, 40, 64, 128, 8.
std::size_t ChecksumHexLength(ChecksumAlgorithm algorithm);
// The algorithm whose digest has `hex_length` hex digits; CRC-32 only where `with_crc32`.
std::optional<ChecksumAlgorithm> AlgorithmOfHexLength(std::size_t hex_length, bool with_crc32);
// The algorithm named by `name` ("sha256", "SHA256", "md5", "crc32", ...), if any.
std::optional<ChecksumAlgorithm> AlgorithmOfName(std::string_view name);
// Switches `algorithm` on in `switches`.
void SwitchOn(DigestSwitches& switches, ChecksumAlgorithm algorithm);
// The upper-case hex text of `algorithm` among finished digests.
const std::string& TextOf(const DigestTexts& texts, ChecksumAlgorithm algorithm);

// True when `text` holds only hex digits (either case).
bool AllHex(std::string_view text);

// One line of a checksum file.
struct ChecksumLine {
  enum class Kind {
    kSkipped,    // blank, or a comment ('#' first; ';' first, as in SFV files)
    kMalformed,  // improperly formatted
    kEntry,      // names a file and its expected digest
  };
  Kind kind = Kind::kSkipped;
  ChecksumAlgorithm algorithm = ChecksumAlgorithm::kSha256;
  std::string hex;   // the expected digest, in lower case
  std::string name;  // the file, its escapes undone
};

// Reads the lines of checksum files. One reader serves a whole run, as `sha256sum -c` keeps
// across its files whether one-space lines (`HEX NAME`) were taken: once a line has been read
// with two characters between digest and name, a one-space line is malformed, and after a
// one-space line the name starts right after the one space.
class ChecksumLineReader {
 public:
  // Parses `line`, its '\n' and one '\r' before it already removed. A line from a checksum file
  // read from standard input (`from_stdin`) may not name "-".
  ChecksumLine Parse(std::string_view line, bool from_stdin);

 private:
  enum class Reversed { kUndecided, kNo, kYes };
  bool ParseGnu(std::string_view rest, bool escaped, ChecksumLine& out);
  Reversed reversed_ = Reversed::kUndecided;
};

// Whether a name must be escaped in a GNU or BSD line, or in a check's result: a newline, a
// carriage return or a backslash in it.
bool NeedsEscape(std::string_view name);
// `name` with newline, carriage return and backslash written as \n, \r and \\.
std::string EscapeName(std::string_view name);

// One line of a checksum file, with its '\n': `HEX  NAME` (GNU) or `TAG (NAME) = HEX` (BSD) for
// `hex` of `algorithm`, written in lower case, the name escaped behind a leading backslash as
// coreutils writes it where it needs it; or `NAME HEX` for SFV (CRC-32 only, upper case as cksfv
// writes it), which has no escapes: nullopt for a name SFV cannot hold (a newline or carriage
// return in it, or an empty one).
enum class ChecksumStyle { kGnu, kBsd, kSfv };
std::optional<std::string> ChecksumFileLine(ChecksumStyle style, ChecksumAlgorithm algorithm,
                                            std::string_view hex, std::string_view name);

}  // namespace peruton
