// Checksum-file lines: the parse of `sha256sum -c` widened to every algorithm, and the lines the
// tools read back.
#include "hash/checksum_lines.h"

namespace peruton {
namespace {

// Turns one line of a checksum file into a ChecksumLine, and a digest and name back into such a
// line. Parse strips leading blanks and the escape mark, then picks the grammar: a tag followed by
// "(" commits the line to ParseBsd; otherwise ParseGnu is tried, then ParseSfv. The algorithm
// table supplies the tags and digit counts for both directions. ParseGnu remembers in `reversed_`
// which separator it met, so the result of a line can depend on the lines the same reader parsed
// before it.
struct AlgorithmRow {
  ChecksumAlgorithm algorithm;
  const char* tag;
  const char* lower;
  std::size_t hex_length;
};
// The tags are those coreutils' `--tag` writes; CRC-32 has none there, only SFV.
constexpr AlgorithmRow kAlgorithms[] = {
    {ChecksumAlgorithm::kMd5, "MD5", "md5", 32},
    {ChecksumAlgorithm::kSha1, "SHA1", "sha1", 40},
    {ChecksumAlgorithm::kSha256, "SHA256", "sha256", 64},
    {ChecksumAlgorithm::kSha512, "SHA512", "sha512", 128},
    {ChecksumAlgorithm::kCrc32, "CRC32", "crc32", 8},
};

// Indexes by the enum's value, so the rows must stay in the order ChecksumAlgorithm declares its
// members; a swapped pair would yield the wrong tag and digit count.
const AlgorithmRow& RowOf(ChecksumAlgorithm algorithm) {
  return kAlgorithms[static_cast<int>(algorithm)];
}

bool IsWhite(char c) {
  return c == ' ' || c == '\t';
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string LowerHex(std::string_view hex) {
  std::string text(hex);
  for (char& c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Undoes the escapes of a name read behind a leading backslash: \\n, \\r and \\\\ only; any other
// escape, a backslash at the end or a NUL byte leave the name unreadable.
std::optional<std::string> Unescape(std::string_view name) {
  std::string text;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\0') return std::nullopt;
    if (name[i] != '\\') {
      text += name[i];
      continue;
    }
    // Steps onto the escaped character so that it is consumed with its backslash: two backslashes
    // and an `n` give one backslash and the letter n, not a newline.
    if (++i == name.size()) return std::nullopt;
    switch (name[i]) {
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case '\\':
        text += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  return text;
}

// A BSD line after its tag and "(": `NAME) = HEX`, the name running to the last ')'.
bool ParseBsd(std::string_view rest, bool escaped, ChecksumAlgorithm algorithm, ChecksumLine& out) {
  // The digits can hold no ')', so the last one closes the name even when the name has its own: `a
  // (1).iso) = HEX` gives `a (1).iso`.
  const std::size_t close = rest.rfind(')');
  if (close == std::string_view::npos) return false;
  std::string_view name = rest.substr(0, close);
  std::size_t i = close + 1;
  while (i < rest.size() && IsWhite(rest[i])) ++i;
  if (i == rest.size() || rest[i] != '=') return false;
  ++i;
  while (i < rest.size() && IsWhite(rest[i])) ++i;
  const std::string_view hex = rest.substr(i);
  // The exact length also rejects blanks after the digits, and an empty digest, which AllHex alone
  // would accept.
  if (hex.size() != RowOf(algorithm).hex_length || !AllHex(hex)) return false;
  if (escaped) {
    std::optional<std::string> unescaped = Unescape(name);
    if (!unescaped) return false;
    out.name = std::move(*unescaped);
  } else {
    if (name.find('\0') != std::string_view::npos) return false;
    out.name = name;
  }
  out.algorithm = algorithm;
  out.hex = LowerHex(hex);
  return true;
}

// An SFV line: `NAME HEX8`, the digest after the last space.
bool ParseSfv(std::string_view line, ChecksumLine& out) {
  // Searching from the end lets the name contain spaces: in `my file.bin 1A2B3C4D` the split is at
  // index 11. A space at index 0 would leave no name.
  const std::size_t space = line.rfind(' ');
  if (space == std::string_view::npos || space == 0) return false;
  const std::string_view hex = line.substr(space + 1);
  if (hex.size() != 8 || !AllHex(hex)) return false;
  std::string_view name = line.substr(0, space);
  while (!name.empty() && IsWhite(name.back())) name.remove_suffix(1);
  // Tested after the trailing blanks are gone, so a line of blanks and a digest has no name left
  // and is refused.
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  out.algorithm = ChecksumAlgorithm::kCrc32;
  out.hex = LowerHex(hex);
  out.name = name;
  return true;
}

}  // namespace

const char* ChecksumTag(ChecksumAlgorithm algorithm) {
  return RowOf(algorithm).tag;
}

std::size_t ChecksumHexLength(ChecksumAlgorithm algorithm) {
  return RowOf(algorithm).hex_length;
}

// The digit counts in the table are all different, so the first match is the only one. Without
// `with_crc32`, 8 digits give nullopt, as for an unknown length.
std::optional<ChecksumAlgorithm> AlgorithmOfHexLength(std::size_t hex_length, bool with_crc32) {
  for (const AlgorithmRow& row : kAlgorithms) {
    if (row.hex_length != hex_length) continue;
    if (row.algorithm == ChecksumAlgorithm::kCrc32 && !with_crc32) return std::nullopt;
    return row.algorithm;
  }
  return std::nullopt;
}

// Matches the two spellings in the table exactly; a mixed one such as "Sha256" finds nothing.
std::optional<ChecksumAlgorithm> AlgorithmOfName(std::string_view name) {
  for (const AlgorithmRow& row : kAlgorithms) {
    if (name == row.tag || name == row.lower) return row.algorithm;
  }
  return std::nullopt;
}

void SwitchOn(DigestSwitches& switches, ChecksumAlgorithm algorithm) {
  switch (algorithm) {
    case ChecksumAlgorithm::kMd5:
      switches.md5 = true;
      break;
    case ChecksumAlgorithm::kSha1:
      switches.sha1 = true;
      break;
    case ChecksumAlgorithm::kSha256:
      switches.sha256 = true;
      break;
    case ChecksumAlgorithm::kSha512:
      switches.sha512 = true;
      break;
    case ChecksumAlgorithm::kCrc32:
      switches.crc32 = true;
      break;
  }
}

// The reference points into `texts`, which must outlive its use.
const std::string& TextOf(const DigestTexts& texts, ChecksumAlgorithm algorithm) {
  switch (algorithm) {
    case ChecksumAlgorithm::kMd5:
      return texts.md5;
    case ChecksumAlgorithm::kSha1:
      return texts.sha1;
    case ChecksumAlgorithm::kSha256:
      return texts.sha256;
    case ChecksumAlgorithm::kSha512:
      return texts.sha512;
    case ChecksumAlgorithm::kCrc32:
      break;
  }
  return texts.crc32;
}

// True for an empty text, so callers check the length as well.
bool AllHex(std::string_view text) {
  for (char c : text) {
    if (!IsHex(c)) return false;
  }
  return true;
}

// A GNU line after its leading blanks and escape mark: `HEX  NAME`, `HEX *NAME` or, where the
// file has no two-character separators, `HEX NAME`. Everything after the separator is the name,
// blanks included.
bool ChecksumLineReader::ParseGnu(std::string_view rest, bool escaped, ChecksumLine& out) {
  std::size_t end = 0;
  while (end < rest.size() && !IsWhite(rest[end])) ++end;
  const std::string_view hex = rest.substr(0, end);
  const std::optional<ChecksumAlgorithm> algorithm = AlgorithmOfHexLength(hex.size(), false);
  // The digest, one blank and at least one character of name.
  if (!algorithm || !AllHex(hex) || rest.size() < end + 2) return false;
  std::size_t i = end + 1;
  // A single character after the blank must be the name, even a space or '*': taken as a mark, it
  // would leave the name empty. So `HEX *` is a one-space line naming `*`.
  if (rest.size() - i == 1 || (rest[i] != ' ' && rest[i] != '*')) {
    if (reversed_ == Reversed::kNo) return false;
    reversed_ = Reversed::kYes;
  } else if (reversed_ != Reversed::kYes) {
    // Not reached once a one-space line was taken: `i` then stays put, and `HEX  a` names ` a`,
    // blank included.
    reversed_ = Reversed::kNo;
    ++i;  // the binary mark, or the second blank
  }
  const std::string_view name = rest.substr(i);
  if (escaped) {
    std::optional<std::string> unescaped = Unescape(name);
    if (!unescaped) return false;
    out.name = std::move(*unescaped);
  } else {
    if (name.find('\0') != std::string_view::npos) return false;
    out.name = name;
  }
  out.algorithm = *algorithm;
  out.hex = LowerHex(hex);
  return true;
}

ChecksumLine ChecksumLineReader::Parse(std::string_view line, bool from_stdin) {
  ChecksumLine out;
  // Looks at the first column, before blanks are stripped: an indented '#' does not make a
  // comment, and a line of blanks alone ends as malformed.
  if (line.empty() || line.front() == '#' || line.front() == ';') return out;
  // Set ahead of the parsers, so a failed parse needs no kind of its own.
  out.kind = ChecksumLine::Kind::kMalformed;
  std::size_t i = 0;
  while (i < line.size() && IsWhite(line[i])) ++i;
  const bool escaped = i < line.size() && line[i] == '\\';
  if (escaped) ++i;
  const std::string_view rest = line.substr(i);
  bool parsed = false;
  bool tagged = false;
  for (const AlgorithmRow& row : kAlgorithms) {
    const std::string_view tag = row.tag;
    if (row.algorithm == ChecksumAlgorithm::kCrc32 || !rest.starts_with(tag)) continue;
    // "SHA256 (" or "SHA256(": a line that starts with a tag is a BSD line or nothing.
    std::size_t at = tag.size();
    if (at < rest.size() && rest[at] == ' ') ++at;
    // A tag without "(" may just begin a file name: `MD5SUMS 1A2B3C4D` goes on to be read as SFV.
    if (at == rest.size() || rest[at] != '(') continue;
    tagged = true;
    parsed = ParseBsd(rest.substr(at + 1), escaped, row.algorithm, out);
    break;
  }
  // SFV has no escapes, so an escaped line is not tried as one. It gets `line`, not `rest`, which
  // keeps leading blanks in the name.
  if (!tagged) parsed = ParseGnu(rest, escaped, out) || (!escaped && ParseSfv(line, out));
  // A list read from standard input already occupies the stream that "-" would name.
  if (!parsed || (from_stdin && out.name == "-")) {
    out.name.clear();
    out.hex.clear();
    return out;
  }
  out.kind = ChecksumLine::Kind::kEntry;
  return out;
}

bool NeedsEscape(std::string_view name) {
  return name.find_first_of("\n\r\\") != std::string_view::npos;
}

// One pass over the source, so the backslashes it adds are not escaped again; Unescape reverses
// it.
std::string EscapeName(std::string_view name) {
  std::string text;
  for (char c : name) {
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\\') {
      text += "\\\\";
    } else {
      text += c;
    }
  }
  return text;
}

std::optional<std::string> ChecksumFileLine(ChecksumStyle style, ChecksumAlgorithm algorithm,
                                            std::string_view hex, std::string_view name) {
  // `algorithm` is not consulted for SFV: the caller must pass a CRC-32 digest.
  if (style == ChecksumStyle::kSfv) {
    if (name.empty() || name.find_first_of("\n\r") != std::string_view::npos) return std::nullopt;
    std::string upper(hex);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return std::string(name) + " " + upper + "\n";
  }
  // One mark at the start of the line covers the whole name: `a\b` is written in GNU style as
  // `\HEX  a\\b`, and Parse looks for the mark there, before the digest or tag.
  const bool escape = NeedsEscape(name);
  const std::string shown = escape ? EscapeName(name) : std::string(name);
  std::string line = escape ? "\\" : "";
  if (style == ChecksumStyle::kBsd) {
    line += std::string(ChecksumTag(algorithm)) + " (" + shown + ") = " + LowerHex(hex);
  } else {
    line += LowerHex(hex) + "  " + shown;
  }
  return line + "\n";
}

}  // namespace peruton
