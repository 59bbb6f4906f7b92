// The single-file view without widgets: the texts and the verdict colour of the dump tab.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "hash/digest_result.h"
#include "hash/file_digester.h"
#include "inspect/header.h"
#include "view/file_inspection.h"
#include "view/signal.h"
#include "view/texts.h"

namespace peruton {

// Whether the extension agrees with the kind the first bytes show; the window picks the verdict
// field's colours for each.
enum class Verdict { kAgrees, kDisagrees };

// What the dump tab, the window title and the first three status panels show.
struct SingleFileFields {
  std::string title = kAppTitle;
  std::string dump;  // CP932 bytes, decoded only for display
  std::string hash;
  std::string verdict;
  Verdict agreement = Verdict::kAgrees;
  std::string size_panel = kSizeLabel;
  std::string ext_panel = "拡張子 ";
  std::string kind_panel;
  // The content type of the first bytes and the extensions expected for it (ContentNote).
  std::string content_note;
  // The data after the end of the format the file begins with ("後続データ: 166 バイト (0x115
  // から) Zip アーカイブ"); empty when there is none.
  std::string trailing;
  // Why the last file asked for is not shown (FailureText); empty while a file is shown.
  std::string problem;
};

class SingleFileView {
 public:
  // Without a digester the hash field is never filled, whatever the hashing switch says.
  explicit SingleFileView(HeaderInspector& inspector, FileDigester* digester = nullptr)
      : inspector_(inspector), digester_(digester) {}

  // The fields changed; also after they were emptied, before pending events run, so the host can
  // repaint.
  Signal<> fields_changed;
  // Lets pending user-interface events run; the window processes its event queue here.
  std::function<void()> process_events;
  // Whether to digest: read when the file is ready to be digested.
  std::function<bool()> hashing_on;

  // Shows one file and, when hashing_on says so, its digest line
  // (or kCancelledText when the digest was cancelled or failed). A path where no file is, or a
  // file that could not be read, empties every field of the file shown before (so no field
  // describes another file under this name) and says why in `problem`; the error of a file that
  // could not be read is returned, nothing otherwise (a missing path is no error here).
  [[nodiscard]] std::optional<FileError> InspectFile(const std::string& path);

  const SingleFileFields& Fields() const { return fields_; }
  // The inspection of the file shown last (its file no longer open), also when it was missing
  // or failed.
  const FileInspection& Inspection() const { return inspection_; }
  FileInspection& Inspection() { return inspection_; }

 private:
  // Fills the fields from an inspection that found the file and read it.
  void Show(const FileInspection& file);
  // Empties the fields of a file that cannot be shown, giving the reason.
  void ShowNothing(std::string problem);
  // Digests the inspected file from the open its header was read from, showing the hashing
  // text while it runs and the hash line after.
  void Digest(FileInspection& file);
  void Changed() { fields_changed.Emit(); }

  HeaderInspector& inspector_;
  FileDigester* digester_;
  SingleFileFields fields_;
  FileInspection inspection_;
};

// The message of the one-argument mode: heading, path, empty line, verdict text, kind panel,
// joined by CR LF, with no line break at the end. For a path where no file was found (`found`
// false), kMissingText and the path: a heading that says the check was done would show the
// fields of no file as if they were one's.
std::string SummaryText(const std::string& argument, const SingleFileFields& fields, bool found);

}  // namespace peruton
