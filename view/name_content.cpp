// The content type of an inspected file and the judgement of its name.
#include "view/name_content.h"

#include <algorithm>
#include <cstring>

#include "content/families.h"
#include "inspect/dump.h"
#include "platform/text.h"
#include "view/texts.h"

namespace peruton {

namespace {

// A small file the header reader read whole: the content type's second look reads it here.
class HeldFile final : public InputFile {
 public:
  explicit HeldFile(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::uint64_t Position() const override { return 0; }
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    if (offset >= bytes_.size()) return 0;
    n = std::min<std::size_t>(n, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }

 private:
  std::string_view bytes_;
};

}  // namespace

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
  HeldFile held(kept);
  InputFile& whole = kept.size() == file.Size() ? held : file;
  const ContentDatabase& database = HostContentDatabase();
  result.content = database.OfContent(kept.substr(0, kHeaderSize), &whole);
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

}  // namespace peruton
