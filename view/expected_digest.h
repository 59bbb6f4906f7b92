// A digest the user pasted (from a download page, a checksum file, another tool) read and
// compared with the digest of the same kind computed for the file shown: the dump tab's
// expected-digest field, without widgets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace peruton {

// The digests the hash line can hold; each is told by its number of hex digits alone.
enum class DigestKind { kCrc16, kCrc32, kMd5, kSha1, kSha256, kSha512 };

// The name the hash line gives it: CRC16, CRC32, MD5, SHA1, SHA256, SHA512.
const char* DigestLabel(DigestKind kind);
// Its number of hex digits: 4, 8, 32, 40, 64, 128.
std::size_t DigestHexLength(DigestKind kind);
// True for the kinds the window computes (its switches): CRC16, CRC32, MD5, SHA256.
bool WindowComputes(DigestKind kind);

// A pasted text read as a digest: its kind and lower-case hex, or why it is not one.
struct PastedDigest {
  std::optional<DigestKind> kind;  // empty when the text is not a digest
  std::string hex;
  std::string problem;  // why not, when kind is empty and the text is not blank
};

// Reads a pasted text. Blanks (ASCII and the ideographic space) around it are dropped; then
// `HEX`, in either case, alone or in equal groups (`e3b0c442 98fc1c14 …`, `e3 b0 c4 …`); a GNU
// line `HEX  NAME`, `HEX *NAME` or `HEX NAME` (the name ignored); a BSD tag line
// `SHA256 (NAME) = HEX`, or openssl's `SHA256(NAME)= HEX`; or `ALGORITHM:HEX` as
// `peruton-cli --expect` takes it. The kind comes from the number of digits; a tag or algorithm
// named (MD5, CRC16, CRC32, SHA1, SHA256, SHA512, any case, a '-' allowed) must agree with it,
// an unknown tag is passed over. Of several lines, hex digits alone on each are one digest a
// page wrapped; else the one line that reads as a digest is taken (certutil's three lines), and
// two or more such lines are not read.
PastedDigest ReadPastedDigest(std::string_view text);

// The digests of a hash line as DigestLine writes it ("  MD5 = …  SHA256 = …"), in its order,
// each with its hex as written; nothing for any other text (the hashing or cancel word, empty).
std::vector<std::pair<DigestKind, std::string>> DigestsOfLine(std::string_view line);

enum class ExpectedOutcome {
  kBlank,        // nothing pasted: nothing is said
  kNotDigest,    // the text is not a digest
  kPending,      // the file's digest is being computed
  kNotComputed,  // no digest of that kind was computed for the file shown
  kMatch,
  kMismatch,
};

// What the window says of a pasted digest: a short text beside the field, and the whole words
// for its tooltip.
struct ExpectedVerdict {
  ExpectedOutcome outcome = ExpectedOutcome::kBlank;
  std::optional<DigestKind> kind;
  std::string brief;
  std::string words;
};

// Compares the pasted `text` with the digest of the same kind in `hash_line`, the hash field of
// the file shown (DigestLine's line, the hashing word while it is computed, or the cancel word).
ExpectedVerdict CompareExpected(std::string_view text, std::string_view hash_line);

// The field's tooltip while it is blank: what it takes.
inline constexpr const char* kExpectedHint =
    "期待されるハッシュ値 (16進数) を貼り付けると、計算した値と比べます\n"
    "CRC16 4 桁・CRC32 8 桁・MD5 32 桁・SHA256 64 桁。"
    "「HEX  ファイル名」や「SHA256 (ファイル名) = HEX」の行もそのまま貼り付けられます";

}  // namespace peruton
