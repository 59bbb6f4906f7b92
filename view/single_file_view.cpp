// The dump tab's fields for one file: verdict, size, extension, dump and digest line.
#include "view/single_file_view.h"

#include <utility>

#include "view/name_content.h"

namespace peruton {

// Takes one file through emptying, inspection, display and digest, emitting fields_changed at each
// stage so the host can repaint before the next step. InspectFile sets the order: ShowNothing ends
// a failed run, while Show fills fields_ and Digest then consumes the file still open in the local
// inspection. That inspection moves to inspection_ last, its open file dropped first.
std::optional<FileError> SingleFileView::InspectFile(const std::string& path) {
  fields_.dump.clear();
  fields_.hash.clear();
  Changed();
  if (process_events) process_events();
  FileInspection file =
      InspectPath(inspector_, path, InspectOptions{digester_ != nullptr, /*content=*/true});
  if (!file.exists || file.error) {
    ShowNothing(FailureText(file));
    file.opened = OpenedFile();
    inspection_ = std::move(file);
    // Read from inspection_, since `file` has just been moved from.
    if (inspection_.error) return *inspection_.error;
    return std::nullopt;
  }
  fields_.title = path;
  fields_.problem.clear();
  Show(file);
  if (digester_ && hashing_on && hashing_on()) Digest(file);
  file.opened = OpenedFile();
  inspection_ = std::move(file);
  return std::nullopt;
}

void SingleFileView::ShowNothing(std::string problem) {
  fields_ = SingleFileFields();
  fields_.size_panel = kSizeLabel;
  // The struct's default for this panel lacks the full-width colon of kExtensionLabel, so the
  // reset alone would change the label.
  fields_.ext_panel = kExtensionLabel;
  fields_.problem = std::move(problem);
  Changed();
}

void SingleFileView::Show(const FileInspection& file) {
  fields_.content_note = ContentNote(file.content.content);
  fields_.trailing.clear();
  if (file.content.trailing)
    fields_.trailing = kTrailingLabel + TrailingText(*file.content.trailing);
  if (file.recognised) {
    fields_.verdict = file.description;
    fields_.size_panel = kSizeLabel + file.size_text;
    // Dereferenced unchecked: a recognised inspection must carry ext_matches.
    if (*file.ext_matches) {
      fields_.kind_panel.clear();
      fields_.agreement = Verdict::kAgrees;
    } else {
      fields_.agreement = Verdict::kDisagrees;
    }
  } else {
    fields_.verdict.clear();
    fields_.size_panel = kSizeLabel;
    fields_.kind_panel = kUnrecognisedText;
  }
  fields_.ext_panel = kExtensionLabel + file.ext;
  fields_.dump = file.dump;
  Changed();
}

void SingleFileView::Digest(FileInspection& file) {
  fields_.hash = kHashingText;
  Changed();
  // The open file is moved into the digester, so `file.opened` is spent afterwards; TakeDigest
  // must leave `file.digest` set for the next line.
  TakeDigest(file, digester_->HashOpenedFile(std::move(file.opened)));
  fields_.hash = file.digest->line;
  Changed();
}

std::string SummaryText(const std::string& argument, const SingleFileFields& fields, bool found) {
  // The std::string is needed because two char pointers cannot be added.
  if (!found) return kMissingText + std::string("\r\n") + argument;
  return "ファイルチェック完了\r\n" + argument + "\r\n\r\n" + fields.verdict + "\r\n" +
         fields.kind_panel;
}

}  // namespace peruton
