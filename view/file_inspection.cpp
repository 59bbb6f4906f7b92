// One file's inspection: existence, header, kind, verdict, content and digest, as one record.
#include "view/file_inspection.h"

#include <utility>

#include "platform/error_text.h"
#include "platform/numfmt.h"
#include "platform/text.h"
#include "view/texts.h"

namespace peruton {

// Gathers what is known of one file into a FileInspection and words it for the views. InspectPath
// fills the record from the header read, and TakeDigest may later add a digest and its failure.
// The remaining functions only read the record, so their answers can change once TakeDigest has
// run.
bool ExtensionAgrees(std::string_view path, std::string_view type_code) {
  const std::string_view ext = ExtensionOf(path);
  // The empty check must come first, since substr(1) throws on an empty view; it also drops the
  // dot, so ".zip" agrees with "ZIP".
  return !ext.empty() && UpperAscii(ext.substr(1)) == UpperAscii(type_code);
}

FileInspection InspectPath(HeaderInspector& inspector, const std::string& path,
                           const InspectOptions& options) {
  FileInspection file;
  file.path = path;
  file.name = FileNameOf(path);
  file.ext = ExtensionOf(path);
  file.content_asked = options.content;
  HeaderRead header =
      inspector.ReadHeader(path, options.keep_open || options.content, options.prefetched);
  // A header read before a failure (an AVI walk that met bad values) still tells the content.
  if (options.content) file.content = JudgeOpenedFile(path, header.opened);
  // Moves the file out of the header, so it has to follow the content judgement above, which reads
  // the same opened file.
  if (options.keep_open && !header.error) file.opened = std::move(header.opened);
  file.exists = header.exists;
  file.lookup = header.lookup;
  file.size = header.size;
  file.recognised = header.recognised;
  file.type_code = std::move(header.type_code);
  file.description = std::move(header.description);
  file.dump = std::move(header.dump);
  if (header.error) {
    file.error = *header.error;
    if (file.size == 0) {
      const PathLookup listed = inspector.Files().Lookup(path);
      if (listed.regular_file) file.size = static_cast<std::int64_t>(listed.size);
    }
  }
  file.size_text = FormatSizeText(file.size);
  file.ext_matches = file.recognised && ExtensionAgrees(path, file.type_code);
  return file;
}

void TakeDigest(FileInspection& file, DigestResult digest) {
  file.digest = std::move(digest);
  // The digest is stored even when an earlier error stays in place, so the first error is the one
  // reported.
  if (file.error || !file.digest->failure) return;
  file.error = *file.digest->failure;
}

const std::string& DigestCell(const FileInspection& file) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string kBlank = " ";
  return file.digest ? file.digest->line : kBlank;
}

std::array<std::string, 4> ListCells(const FileInspection& file) {
  return {file.size_text, file.ext, file.description, DigestCell(file)};
}

std::string CheckText(const FileInspection& file) {
  std::string text = JudgementText(file.content.judgement, file.content.content);
  if (const std::optional<TrailingContent>& trailing = file.content.trailing) {
    // The separator is added only after a judgement text, so trailing data alone does not start
    // with "、".
    if (!text.empty()) text += "、";
    text += "後続データ";
    if (trailing->content.Known()) text += "：" + trailing->content.description;
  }
  return text;
}

std::string FailureText(const FileInspection& file) {
  if (!file.exists) return kMissingText;
  if (!file.error) return {};
  return "エラー: " + WithReason(file.error->what(), file.error->ErrorNumber());
}

bool NeedsLook(const FileInspection& file) {
  // An empty ext_matches does not equal false, so a recognised file without an extension verdict
  // is not flagged for it.
  return !file.exists || file.error || file.content.judgement == NameJudgement::kDisguised ||
         file.content.trailing.has_value() || (file.recognised && file.ext_matches == false);
}

}  // namespace peruton
