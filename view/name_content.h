// The content type of an inspected file and the judgement of its name, for both front ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/content_type.h"
#include "platform/file.h"

namespace peruton {

// Data found after the end of the format a file begins with (an archive appended to an image,
// a program's overlay).
struct TrailingContent {
  std::string format;  // the format that ends before it: "PNG", "JPEG", "PE"...
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  ContentType content;  // the content type of its first bytes, unknown when none matched
};

struct [[nodiscard]] NameContent {
  ContentType content;
  NameJudgement judgement = NameJudgement::kUnknown;
  std::optional<TrailingContent> trailing;
};

// The content type of the file whose header `opened` holds (the file kept open by
// HeaderInspector::ReadHeader), narrowed by a container's directory, the judgement of the
// extension of `path`, and the data after the end of the format the file begins with. Where the
// host opened the file again and `opened` has no head, the first bytes are read again from its
// start.
// A file that was not opened gives unknown content. Standard input ("-") has no extension, so its
// judgement is unknown.
NameContent JudgeOpenedFile(const std::string& path, const OpenedFile& opened);

// The judgement of the name of `path` against `content`, with the types the name stands for and
// what linked them: the reason behind JudgeOpenedFile's judgement. Unknown for standard input.
NameVerdict ExplainName(const std::string& path, const ContentType& content);

// The extensions the database gives the content type, its preferred one first; empty when the
// content is unknown.
const std::vector<std::string>& ExpectedExtensions(const ContentType& content);

// The content type and the extensions the database gives it, for the verdict field's tooltip:
// "内容: PDF ドキュメント (application/pdf)\n期待される拡張子: .pdf". Empty when the content is
// unknown.
std::string ContentNote(const ContentType& content);

// The line that tells of trailing data: "12,345 バイト (0x1F40 から) Zip アーカイブ"; the kind
// is left out when no type matched its first bytes.
std::string TrailingText(const TrailingContent& trailing);

}  // namespace peruton
