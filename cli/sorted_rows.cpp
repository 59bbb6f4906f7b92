// Compact rows for peruton-cli --sort, sorted with the analysis list's comparison.
#include "cli/sorted_rows.h"

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "view/analysis_list.h"

namespace peruton {
namespace {

enum Flag : std::uint32_t {
  kExists = 1,
  kRecognised = 2,
  kExtMatches = 4,
  kHasError = 8,
  kHasDigest = 16,
  kDigestOk = 32,
  kAskedMd5 = 64,
  kAskedCrc16 = 128,
  kAskedCrc32 = 256,
  kNoVerdict = 512,
  kContentAsked = 1024,
  kAgrees = 2048,
  kDisguised = 4096,
  kWeak = 8192,
  kFromSignature = 16384,
  kUnexamined = 32768,  // the path could not be examined
  kAskedSha1 = 65536,
  kAskedSha256 = 131072,
  kAskedSha512 = 262144,
};

// The packed texts, in this order.
enum Text {
  kSizeText,
  kTypeCode,
  kDescription,
  kError,
  kDigestCellText,
  kMd5,
  kCrc16,
  kCrc32,
  kSha1,
  kSha256,
  kSha512,
  kContentType,
  kContentName,
  kCheck,  // the check column's text, which --sort result orders by
  kDump
};
constexpr std::size_t kTexts = kDump + 1;

// A length below 255 takes one byte; a longer one 255 and then eight bytes.
void Pack(std::string& out, std::string_view text) {
  if (text.size() < 255) {
    out += static_cast<char>(text.size());
  } else {
    const std::uint64_t n = text.size();
    out += static_cast<char>(255);
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
  }
  out += text;
}

std::array<std::string_view, kTexts> Unpack(std::string_view packed) {
  std::array<std::string_view, kTexts> texts;
  for (std::string_view& text : texts) {
    if (packed.empty()) break;
    std::uint64_t n = static_cast<unsigned char>(packed[0]);
    packed.remove_prefix(1);
    if (n == 255) {
      std::memcpy(&n, packed.data(), sizeof n);
      packed.remove_prefix(sizeof n);
    }
    text = packed.substr(0, static_cast<std::size_t>(n));
    packed.remove_prefix(static_cast<std::size_t>(n));
  }
  return texts;
}

}  // namespace

void SortedRows::Add(const FileInspection& r) {
  Row row{r.path, {}, r.size, r.error_number, 0};
  auto flag = [&](bool on, Flag f) {
    if (on) row.flags |= f;
  };
  flag(r.exists, kExists);
  flag(r.lookup.error_number != 0, kUnexamined);
  flag(r.recognised, kRecognised);
  flag(r.ext_matches.value_or(false), kExtMatches);
  flag(!r.ext_matches, kNoVerdict);
  flag(r.error.has_value(), kHasError);
  flag(r.digest.has_value(), kHasDigest);
  const DigestResult none;
  const DigestResult& digest = r.digest ? *r.digest : none;
  flag(digest.ok, kDigestOk);
  flag(digest.asked.md5, kAskedMd5);
  flag(digest.asked.crc16, kAskedCrc16);
  flag(digest.asked.crc32, kAskedCrc32);
  flag(digest.asked.sha1, kAskedSha1);
  flag(digest.asked.sha256, kAskedSha256);
  flag(digest.asked.sha512, kAskedSha512);
  flag(r.content_asked, kContentAsked);
  flag(r.content.judgement == NameJudgement::kAgrees, kAgrees);
  flag(r.content.judgement == NameJudgement::kDisguised, kDisguised);
  flag(r.content.content.weak, kWeak);
  flag(r.content.content.from_signature, kFromSignature);
  const std::string check = JudgementText(r.content.judgement, r.content.content);
  const std::string_view texts[kTexts] = {
      r.size_text,
      r.type_code,
      r.description,
      r.error ? std::string_view(*r.error) : std::string_view(),
      DigestCell(r),
      digest.md5,
      digest.crc16,
      digest.crc32,
      digest.sha1,
      digest.sha256,
      digest.sha512,
      r.content.content.mime,
      r.content.content.description,
      check,
      keep_dump_ ? std::string_view(r.dump) : std::string_view()};
  std::string packed;
  for (std::string_view text : texts) Pack(packed, text);
  packed.shrink_to_fit();
  row.texts = std::move(packed);
  rows_.push_back(std::move(row));
}

FileInspection SortedRows::Rebuild(const Row& row) const {
  const auto texts = Unpack(row.texts);
  FileInspection r;
  r.path = row.path;
  r.name = FileNameOf(row.path);
  r.ext = ExtensionOf(row.path);
  r.exists = row.flags & kExists;
  r.size = row.size;
  r.size_text = texts[kSizeText];
  r.recognised = row.flags & kRecognised;
  r.type_code = texts[kTypeCode];
  r.description = texts[kDescription];
  r.ext_matches = (row.flags & kExtMatches) != 0;
  if (row.flags & kNoVerdict) r.ext_matches.reset();
  r.dump = texts[kDump];
  if (row.flags & kHasError) r.error = std::string(texts[kError]);
  r.content_asked = row.flags & kContentAsked;
  r.content.content.mime = texts[kContentType];
  r.content.content.description = texts[kContentName];
  r.content.content.weak = row.flags & kWeak;
  r.content.content.from_signature = row.flags & kFromSignature;
  r.content.judgement = (row.flags & kAgrees)      ? NameJudgement::kAgrees
                        : (row.flags & kDisguised) ? NameJudgement::kDisguised
                                                   : NameJudgement::kUnknown;
  r.error_number = row.error_number;
  if (row.flags & kUnexamined) r.lookup.error_number = row.error_number;
  if (row.flags & kHasDigest) {
    DigestResult digest;
    digest.asked = {(row.flags & kAskedMd5) != 0,    (row.flags & kAskedCrc16) != 0,
                    (row.flags & kAskedCrc32) != 0,  (row.flags & kAskedSha1) != 0,
                    (row.flags & kAskedSha256) != 0, (row.flags & kAskedSha512) != 0};
    digest.ok = row.flags & kDigestOk;
    digest.md5 = texts[kMd5];
    digest.crc16 = texts[kCrc16];
    digest.crc32 = texts[kCrc32];
    digest.sha1 = texts[kSha1];
    digest.sha256 = texts[kSha256];
    digest.sha512 = texts[kSha512];
    digest.line = texts[kDigestCellText];
    r.digest = std::move(digest);
  }
  return r;
}

void SortedRows::WriteSorted(int column, int sign,
                             const std::function<void(const FileInspection&)>& write) const {
  auto texts_of = [this](std::size_t i) {
    const Row& row = rows_[i];
    const auto texts = Unpack(row.texts);
    return RowTexts{
        FileNameOf(row.path),
        {texts[kSizeText], ExtensionOf(row.path), texts[kDescription], texts[kDigestCellText]},
        texts[kCheck]};
  };
  std::vector<std::size_t> order(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  StableMergeSort(order, [&](std::size_t a, std::size_t b) {
    return CompareRowTexts(column, sign, texts_of(a), texts_of(b));
  });
  for (std::size_t i : order) write(Rebuild(rows_[i]));
}

}  // namespace peruton
