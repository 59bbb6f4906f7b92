// The content type of an inspected file and the judgement of its name.
#include "view/name_content.h"

#include <cstdio>
#include <memory>

#include "content/families.h"
#include "inspect/dump.h"
#include "platform/numfmt.h"
#include "platform/text.h"
#include "structure/format_end.h"
#include "view/texts.h"

namespace peruton {

NameContent JudgeOpenedFile(const std::string& path, const OpenedFile& opened) {
  NameContent result;
  if (!opened.file) return result;
  InputFile& file = *opened.file;
  // The header read is used as it is; only where it was not kept are the first bytes read again.
  std::string again;
  if (opened.head.empty() && file.Size() > 0) {
    again.resize(kHeaderSize);
    again.resize(file.ReadAt(0, again.data(), again.size()));
  }
  const std::string_view kept = opened.head.empty() ? std::string_view(again) : opened.head;
  // Where the header reader kept the file whole, or as much of it as the content type's second
  // look reads, that look reads the kept bytes.
  const std::unique_ptr<InputFile> held =
      kept.size() == file.Size() || kept.size() >= kContentReadLimit
          ? HeldBytesFile(kept, file.Size())
          : nullptr;
  const ContentDatabase& database = HostContentDatabase();
  result.content = database.OfContent(kept.substr(0, kHeaderSize), held ? held.get() : &file);
  MendBySignature(database, kept.substr(0, kHeaderSize), result.content);
  // A container's directory and a format's end lie beyond the kept bytes, unless the file was
  // kept whole.
  InputFile& whole = kept.size() == file.Size() && held ? *held : file;
  NarrowByDirectory(database, kept, whole, result.content);
  if (std::optional<TrailingData> trailing = FindTrailingData(kept, whole)) {
    TrailingContent& out = result.trailing.emplace();
    out.format = trailing->format;
    out.offset = trailing->offset;
    out.size = trailing->size;
    out.content = database.OfContent(trailing->head, nullptr);
  }
  result.judgement = ExplainName(path, result.content).judgement;
  return result;
}

NameVerdict ExplainName(const std::string& path, const ContentType& content) {
  // Standard input has no name to judge.
  if (path == "-") return {};
  return JudgeName(HostContentDatabase(), HostContentFamilies(), content, FileNameOf(path));
}

const std::vector<std::string>& ExpectedExtensions(const ContentType& content) {
  static const std::vector<std::string> none;
  if (!content.Known()) return none;
  return HostContentDatabase().Extensions(content.mime);
}

std::string ContentNote(const ContentType& content) {
  if (!content.Known()) return {};
  std::string note = kContentLabel + content.description + " (" + content.mime + ")";
  const std::vector<std::string>& extensions = HostContentDatabase().Extensions(content.mime);
  if (!extensions.empty()) {
    note += "\n期待される拡張子:";
    for (const std::string& extension : extensions) note += " " + extension;
  }
  return note;
}

std::string TrailingText(const TrailingContent& trailing) {
  char offset[24];
  std::snprintf(offset, sizeof offset, "0x%llX", static_cast<unsigned long long>(trailing.offset));
  std::string text =
      FormatSizeText(static_cast<std::int64_t>(trailing.size)) + " バイト (" + offset + " から)";
  if (trailing.content.Known()) text += " " + trailing.content.description;
  return text;
}

}  // namespace peruton
