// A pasted digest read and compared with the digests of the file shown.
#include "view/expected_digest.h"

#include <algorithm>
#include <array>

#include "hash/checksum_lines.h"
#include "view/texts.h"

namespace peruton {

namespace {

struct KindRow {
  DigestKind kind;
  const char* label;
  std::size_t hex_length;
  bool window_computes;
};

constexpr std::array<KindRow, 6> kKinds{{
    {DigestKind::kCrc16, "CRC16", 4, true},
    {DigestKind::kCrc32, "CRC32", 8, true},
    {DigestKind::kMd5, "MD5", 32, true},
    {DigestKind::kSha1, "SHA1", 40, false},
    {DigestKind::kSha256, "SHA256", 64, true},
    {DigestKind::kSha512, "SHA512", 128, false},
}};

const KindRow& RowOf(DigestKind kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind) return row;
  }
  return kKinds[0];
}

std::optional<DigestKind> KindOfLength(std::size_t hex_length) {
  for (const KindRow& row : kKinds) {
    if (row.hex_length == hex_length) return row.kind;
  }
  return std::nullopt;
}

// The kind a tag or algorithm names: its label in any case, '-' left out ("sha-256").
std::optional<DigestKind> KindOfName(std::string_view name) {
  std::string plain;
  for (char c : name) {
    if (c == '-') continue;
    plain.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  for (const KindRow& row : kKinds) {
    if (plain == row.label) return row.kind;
  }
  return std::nullopt;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The text with tabs and ideographic spaces (U+3000, which a Japanese input method types) as
// plain spaces, so that one rule splits words whatever space was pasted.
std::string WithPlainSpaces(std::string_view text) {
  constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, kIdeographicSpace.size()) == kIdeographicSpace) {
      plain.push_back(' ');
      i += kIdeographicSpace.size() - 1;
    } else {
      plain.push_back(text[i] == '\t' ? ' ' : text[i]);
    }
  }
  return plain;
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// The digits of a line without a tag: the first word where a GNU line's two characters follow
// it (a name comes after), all the words joined where they are hex groups of one length, else
// the first word (a digest alone, or a one-space `HEX NAME` line).
std::string DigitsOfWords(std::string_view line) {
  const std::vector<std::string_view> words = Words(line);
  const std::string_view first = words.front();
  const std::string_view after = line.substr(first.size());
  if (after.starts_with("  ") || after.starts_with(" *")) return std::string(first);
  bool groups = words.size() > 1;
  for (std::string_view word : words) {
    groups = groups && word.size() == first.size() && AllHex(word);
  }
  if (!groups) return std::string(first);
  std::string joined;
  for (std::string_view word : words) joined += word;
  return joined;
}

std::string Lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

PastedDigest NotDigest(std::string problem) {
  PastedDigest pasted;
  pasted.problem = std::move(problem);
  return pasted;
}

}  // namespace

const char* DigestLabel(DigestKind kind) {
  return RowOf(kind).label;
}

std::size_t DigestHexLength(DigestKind kind) {
  return RowOf(kind).hex_length;
}

bool WindowComputes(DigestKind kind) {
  return RowOf(kind).window_computes;
}

namespace {

// One line, its blanks around it dropped and not empty.
PastedDigest ReadLine(std::string_view line) {
  std::optional<std::string_view> named;
  std::string digits;
  // A BSD tag line, `SHA256 (NAME) = HEX`, or openssl's `SHA256(NAME)= HEX`: the name in
  // parentheses right before the last '='.
  const std::size_t equals = line.rfind('=');
  const std::string_view head =
      Trimmed(line.substr(0, equals == std::string_view::npos ? 0 : equals));
  const std::size_t colon = line.find(':');
  if (head.ends_with(')') && head.find('(') != std::string_view::npos) {
    named = Trimmed(head.substr(0, head.find('(')));
    digits = Trimmed(line.substr(equals + 1));
  } else if (colon != std::string_view::npos && KindOfName(Trimmed(line.substr(0, colon)))) {
    named = Trimmed(line.substr(0, colon));
    digits = Trimmed(line.substr(colon + 1));
  } else {
    digits = DigitsOfWords(line);
  }
  if (digits.empty()) return NotDigest("16進数のハッシュ値が見つかりません");
  if (!AllHex(digits)) return NotDigest("16進数ではありません: " + digits);
  const std::optional<DigestKind> kind = KindOfLength(digits.size());
  const std::optional<DigestKind> named_kind = named ? KindOfName(*named) : std::nullopt;
  if (named_kind && kind != named_kind) {
    return NotDigest(std::string(DigestLabel(*named_kind)) + " は 16進 " +
                     std::to_string(DigestHexLength(*named_kind)) + " 桁ですが、" +
                     std::to_string(digits.size()) + " 桁あります");
  }
  if (!kind) {
    return NotDigest("16進 " + std::to_string(digits.size()) +
                     " 桁のハッシュ値はありません (CRC16 は 4 桁、CRC32 は 8 桁、MD5 は 32 桁、"
                     "SHA1 は 40 桁、SHA256 は 64 桁、SHA512 は 128 桁)");
  }
  PastedDigest pasted;
  pasted.kind = kind;
  pasted.hex = Lowered(std::move(digits));
  return pasted;
}

}  // namespace

PastedDigest ReadPastedDigest(std::string_view text) {
  const std::string plain = WithPlainSpaces(text);
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at <= plain.size();) {
    const std::size_t end = std::min(plain.find('\n', at), plain.size());
    const std::string_view line = Trimmed(std::string_view(plain).substr(at, end - at));
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  if (lines.empty()) return {};
  if (lines.size() == 1) return ReadLine(lines.front());
  // A digest a page wrapped over lines.
  bool wrapped = true;
  std::string joined;
  for (std::string_view line : lines) {
    wrapped = wrapped && AllHex(line);
    joined += line;
  }
  if (wrapped) return ReadLine(joined);
  // Lines around one digest, as `certutil -hashfile` prints them ("SHA256 hash of NAME:", the
  // digest, "CertUtil: ... successfully."): the one line that reads as a digest.
  PastedDigest found;
  int digests = 0;
  for (std::string_view line : lines) {
    PastedDigest pasted = ReadLine(line);
    if (!pasted.kind) continue;
    ++digests;
    found = std::move(pasted);
  }
  if (digests == 1) return found;
  if (digests == 0) return NotDigest("ハッシュ値として読める行がありません");
  return NotDigest("ハッシュ値が " + std::to_string(digests) +
                   " 行あります。1 つだけ貼り付けてください");
}

std::vector<std::pair<DigestKind, std::string>> DigestsOfLine(std::string_view line) {
  // Triples of words: a label, "=", the hex digits of that label's length.
  const std::vector<std::string_view> words = Words(line);
  std::vector<std::pair<DigestKind, std::string>> digests;
  if (words.empty() || words.size() % 3 != 0) return {};
  for (std::size_t i = 0; i < words.size(); i += 3) {
    const std::optional<DigestKind> kind = KindOfName(words[i]);
    if (!kind || words[i] != DigestLabel(*kind) || words[i + 1] != "=" ||
        words[i + 2].size() != DigestHexLength(*kind) || !AllHex(words[i + 2])) {
      return {};
    }
    digests.emplace_back(*kind, std::string(words[i + 2]));
  }
  return digests;
}

ExpectedVerdict CompareExpected(std::string_view text, std::string_view hash_line) {
  const PastedDigest pasted = ReadPastedDigest(text);
  ExpectedVerdict verdict;
  if (!pasted.kind) {
    if (pasted.problem.empty()) {
      verdict.words = kExpectedHint;
      return verdict;
    }
    verdict.outcome = ExpectedOutcome::kNotDigest;
    verdict.brief = "ハッシュ値ではありません";
    verdict.words = pasted.problem;
    return verdict;
  }
  verdict.kind = pasted.kind;
  const std::string label = DigestLabel(*pasted.kind);
  if (hash_line == kHashingText) {
    verdict.outcome = ExpectedOutcome::kPending;
    verdict.brief = label + " 計算中";
    verdict.words = label + " を計算しています。終わると比べます";
    return verdict;
  }
  for (const auto& [kind, hex] : DigestsOfLine(hash_line)) {
    if (kind != *pasted.kind) continue;
    if (Lowered(hex) == pasted.hex) {
      verdict.outcome = ExpectedOutcome::kMatch;
      verdict.brief = label + " 一致";
      verdict.words = "一致: 貼り付けた " + label + " は計算した値と同じです";
    } else {
      verdict.outcome = ExpectedOutcome::kMismatch;
      verdict.brief = label + " 不一致";
      verdict.words = "不一致: 貼り付けた " + label +
                      " は計算した値と違います\n計算した値: " + Lowered(hex) +
                      "\n貼り付けた値: " + pasted.hex;
    }
    return verdict;
  }
  verdict.outcome = ExpectedOutcome::kNotComputed;
  verdict.brief = label + " は未計算";
  verdict.words = WindowComputes(*pasted.kind)
                      ? "このファイルの " + label + " は計算されていません。Hash計算 と " + label +
                            " を押してからファイルを読み込んでください"
                      : label + " はウィンドウでは計算しません。peruton-cli --expect " +
                            Lowered(label) + ":HEX FILE で比べられます";
  return verdict;
}

}  // namespace peruton
