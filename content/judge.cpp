// The judgement of a name's extension against the content type of its first bytes.
#include <algorithm>

#include "content/content_type.h"

namespace peruton {

namespace {

constexpr const char* kText = "text/plain";

bool Related(const ContentDatabase& database, const std::string& a, const std::string& b) {
  return database.Inherits(a, b) || database.Inherits(b, a);
}

}  // namespace

NameJudgement JudgeName(const ContentDatabase& database, const ContentType& content,
                        std::string_view extension) {
  if (!content.Known() || extension.empty()) return NameJudgement::kUnknown;
  const std::vector<std::string> types = database.OfExtension(extension);
  if (types.empty()) return NameJudgement::kUnknown;
  const bool agrees = std::any_of(types.begin(), types.end(), [&](const std::string& type) {
    if (Related(database, type, content.mime)) return true;
    // Text told apart by the text alone is no evidence against another text extension: the
    // database's guess between source languages or markups is a weak one.
    return content.weak && database.Inherits(type, kText);
  });
  return agrees ? NameJudgement::kAgrees : NameJudgement::kDisguised;
}

std::string JudgementText(NameJudgement judgement, const ContentType& content) {
  switch (judgement) {
    case NameJudgement::kAgrees:
      return "一致";
    case NameJudgement::kDisguised:
      return "偽装の疑い：" + content.description;
    case NameJudgement::kUnknown:
      break;
  }
  return {};
}

}  // namespace peruton
