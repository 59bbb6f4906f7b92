// The judgement of a file name against the content type of its first bytes.
#include <algorithm>

#include "content/content_type.h"
#include "content/families.h"

namespace peruton {

namespace {

constexpr const char* kText = "text/plain";

std::string_view LastExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// How `type`, one of the name's types, relates to the content, or kNone.
NameLink Link(const ContentDatabase& database, const ContentFamilies& families,
              const ContentType& content, const std::string& type, std::string& family) {
  if (type == content.mime) return NameLink::kSame;
  if (database.Inherits(content.mime, type)) return NameLink::kContentIsA;
  if (database.Inherits(type, content.mime)) return NameLink::kNameIsA;
  family = families.SharedFamily(database, type, content.mime);
  if (!family.empty()) return NameLink::kFamily;
  // Text told apart by the text alone is no evidence against another text extension: the
  // database's guess between source languages or markups is a weak one.
  if (content.weak && database.Inherits(type, kText)) return NameLink::kText;
  return NameLink::kNone;
}

}  // namespace

NameVerdict JudgeName(const ContentDatabase& database, const ContentFamilies& families,
                      const ContentType& content, std::string_view name) {
  NameVerdict verdict;
  const std::string_view judged = families.WithoutBackupSuffixes(name);
  verdict.judged_name = std::string(judged);
  verdict.name_types = database.OfName(judged);
  const std::string_view extension = LastExtension(judged);
  for (std::string& type : families.TypesOfExtension(extension)) {
    if (std::find(verdict.name_types.begin(), verdict.name_types.end(), type) ==
        verdict.name_types.end()) {
      verdict.name_types.push_back(std::move(type));
    }
  }
  // Binary content says nothing against a name whose types stand for text only.
  if (content.Known() && !content.weak) {
    std::erase_if(verdict.name_types,
                  [&](const std::string& type) { return families.TextualType(type); });
  }
  const bool names_text = !extension.empty() && families.NamesText(extension);
  if (!content.Known() || (verdict.name_types.empty() && !names_text)) return verdict;
  if (names_text && content.weak) {
    verdict.judgement = NameJudgement::kAgrees;
    verdict.link = NameLink::kText;
    return verdict;
  }
  for (const std::string& type : verdict.name_types) {
    const NameLink link = Link(database, families, content, type, verdict.family);
    if (link != NameLink::kNone) {
      verdict.judgement = NameJudgement::kAgrees;
      verdict.link = link;
      verdict.agreeing_type = type;
      return verdict;
    }
  }
  verdict.judgement = NameJudgement::kDisguised;
  return verdict;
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
