// The dump tab's fields for one file: verdict, size, extension, dump and digest line.
#include "view/single_file_view.h"

#include "platform/numfmt.h"
#include "platform/text.h"
#include "view/name_content.h"

namespace peruton {

bool ExtensionAgrees(std::string_view path, std::string_view type_code) {
  std::string_view ext = ExtensionOf(path);
  return !ext.empty() && UpperAscii(ext.substr(1)) == UpperAscii(type_code);
}

void SingleFileView::InspectFile(const std::string& path) {
  fields_.dump.clear();
  fields_.hash.clear();
  if (on_changed) on_changed();
  if (process_events) process_events();
  // Nothing is shown for a path where surely no file is; one that could not be examined goes on
  // to the header read, which raises its error.
  const PathLookup found = inspector_.Files().Lookup(path);
  if (!found.regular_file && found.error_number == 0) return;

  fields_.title = path;
  std::string dump, type_code, type_description;
  std::int64_t size = 0;
  bool recognised;
  OpenedFile opened;
  try {
    recognised =
        inspector_.ReadHeader(path, dump, type_code, type_description, size, nullptr, &opened);
    fields_.content_note = ContentNote(JudgeOpenedFile(path, opened).content);
    opened = OpenedFile();
  } catch (...) {
    if (on_changed) on_changed();
    throw;
  }
  if (recognised) {
    fields_.verdict = type_description;
    fields_.size_panel = "Size：" + FormatSizeText(size);
    if (ExtensionAgrees(path, type_code)) {
      fields_.kind_panel.clear();
      fields_.verdict_colour = VerdictColour::kButtonFace;
    } else {
      fields_.verdict_colour = VerdictColour::kWindow;
    }
  } else {
    fields_.verdict.clear();
    fields_.size_panel = "Size：";
    fields_.kind_panel = "判別できませんでした";
  }
  fields_.ext_panel = "拡張子：" + std::string(ExtensionOf(path));
  fields_.dump = std::move(dump);
  if (on_changed) on_changed();

  if (digester_ && hashing_down && hashing_down()) {
    fields_.hash = kHashingText;
    if (on_changed) on_changed();
    const bool done = digester_->HashFile(path);
    fields_.hash = done ? DigestLine(*digester_) : kCancelledText;
    if (on_changed) on_changed();
  }
}

std::string SummaryText(const std::string& argument, const SingleFileFields& fields) {
  return "ファイルチェック完了\r\n" + argument + "\r\n\r\n" + fields.verdict + "\r\n" +
         fields.kind_panel;
}

}  // namespace peruton
