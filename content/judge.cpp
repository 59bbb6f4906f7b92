// The judgement of a file name against the content type of its first bytes.
#include <algorithm>

#include "content/content_type.h"
#include "content/families.h"
#include "structure/container_kind.h"

namespace peruton {

namespace {

constexpr const char* kText = "text/plain";
constexpr const char* kXml = "application/xml";
constexpr const char* kGzip = "application/gzip";
const std::string kZip = "application/zip";
const std::string kOle = "application/x-ole-storage";

std::string_view LastExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// How `type`, one of the name's types, relates to the content, or kNone.
NameLink Link(const ContentDatabase& database, const ContentFamilies& families,
              const ContentType& content, const std::string& type, std::string& family) {
  if (type == content.mime) return NameLink::kSame;
  if (database.Inherits(content.mime, type)) return NameLink::kContentIsA;
  // A directory read whole shows the parts of every kind it can tell: a name of such a kind that
  // it did not show is not related by being some ZIP or some compound file too, only by a family
  // of kinds (a template and its document).
  if (content.container_read && ContainerTells(type)) {
    family = families.SharedFamilyBeyond(database, type, content.mime,
                                         database.Inherits(content.mime, kZip) ? kZip : kOle);
    return family.empty() ? NameLink::kNone : NameLink::kFamily;
  }
  if (database.Inherits(type, content.mime)) return NameLink::kNameIsA;
  family = families.SharedFamily(database, type, content.mime);
  if (!family.empty()) return NameLink::kFamily;
  // Text told apart by the text alone is no evidence against another text extension: the
  // database's guess between source languages or markups is a weak one. Nor is a signature
  // that is the plain word text begins with ("PREFIX = @prefix@" in Makefile.in): any text may
  // begin with that word.
  if ((content.weak || (content.word_start && content.from_signature)) &&
      database.Inherits(type, kText)) {
    return NameLink::kText;
  }
  // Programs that keep their documents as XML often save them gzip-compressed under the same
  // name (Dia diagrams, Gnumeric workbooks).
  if (content.mime == kGzip && database.Inherits(type, kXml)) return NameLink::kCompressed;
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
  // A name the database knows whole ("logo.xcf.gz", a compressed image) also stands for what its
  // last extension says alone: the bytes are a gzip stream, as ".gz" says.
  if (!extension.empty()) {
    for (const std::string& type : database.OfName(std::string("x").append(extension))) {
      if (std::find(verdict.name_types.begin(), verdict.name_types.end(), type) !=
          verdict.name_types.end()) {
        continue;
      }
      std::string family;  // a family link of the last extension alone is not taken
      const NameLink link = Link(database, families, content, type, family);
      if (link == NameLink::kSame || link == NameLink::kContentIsA) {
        verdict.judgement = NameJudgement::kAgrees;
        verdict.link = link;
        verdict.agreeing_type = type;
        return verdict;
      }
    }
  }
  // Plain text is the database's answer for text of no kind it knows: it names no kind the
  // name could disguise, so it says nothing against a name (help files, bitmaps kept as C
  // source, lists named like ROM images).
  if (content.mime == kText) return verdict;
  // Nor is text of a kind evidence against a name whose types nothing here can tell by their
  // bytes, neither the database's rules nor a container's directory: they are known by name only
  // (X bitmaps, which are C source).
  const auto told_by_bytes = [&](const std::string& type) {
    return database.HasSignature(type) || ContainerTells(type);
  };
  if (content.weak &&
      std::none_of(verdict.name_types.begin(), verdict.name_types.end(), told_by_bytes)) {
    return verdict;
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
