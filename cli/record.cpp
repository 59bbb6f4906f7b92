// What peruton-cli learns of one file: existence, header, verdict, digests.
#include "cli/record.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/numfmt.h"
#include "platform/text.h"
#include "view/single_file_view.h"

namespace peruton {

// Builds one file's record, folds a later digest failure into it, and sorts records into kinds
// that a parsed list of names can select. Exceptions from the header read or the content judgement
// end up as text and a number in the record, so one bad file still yields a row. A digest failure
// has to be folded in before the kind is taken, or the record counts by its header alone.
FileRecord InspectRecord(HeaderInspector& inspector, const std::string& path, bool keep_open,
                         bool content) {
  FileRecord r;
  r.path = path;
  r.name = FileNameOf(path);
  r.ext = ExtensionOf(path);
  r.content_asked = content;
  try {
    r.recognised = inspector.ReadHeader(path, r.dump, r.type_code, r.description, r.size, &r.exists,
                                        keep_open || content ? &r.opened : nullptr);
    // Judged before the next line lets go of the open file, which the judgement reads from.
    if (content) r.content = JudgeOpenedFile(path, r.opened);
    if (!keep_open) r.opened = OpenedFile();
  } catch (const std::exception& e) {  // FileError, or memory running out
    // A header that was read before the failure (an AVI walk that met bad values) still tells
    // the content.
    if (content) r.content = JudgeOpenedFile(path, r.opened);
    // An error row holds no open file, even with `keep_open`.
    r.opened = OpenedFile();
    r.error = e.what();
    // Other exceptions, such as memory running out, leave the number at 0.
    if (const auto* file_error = dynamic_cast<const FileError*>(&e)) {
      r.error_number = file_error->ErrorNumber();
    }
    r.recognised = false;
    r.type_code.clear();
    r.description.clear();
    std::uint64_t listed_size = 0;
    // A size the header read had already stored is kept; the directory entry is asked only when it
    // is still 0.
    if (r.size == 0 && inspector.Files().IsRegularFile(path, &listed_size)) {
      r.size = static_cast<std::int64_t>(listed_size);
    }
  }
  r.size_text = FormatSizeText(r.size);
  r.ext_matches = r.recognised && ExtensionAgrees(path, r.type_code);
  return r;
}

// The first error wins: a record that already has one keeps its text and number.
void TakeDigestFailure(FileRecord& record) {
  if (record.error || !record.digest || !record.digest->failure) return;
  record.error = record.digest->failure->what();
  record.error_number = record.digest->failure->ErrorNumber();
}

// The order of the tests decides: a missing file is kMissing even with an error set, and an error
// outranks whatever was recognised. `ext_matches` is tested for presence first, then for its
// value.
FileKind KindOf(const FileRecord& record) {
  if (!record.exists) return FileKind::kMissing;
  if (record.error) return FileKind::kError;
  if (!record.recognised) return FileKind::kUnrecognised;
  if (!record.ext_matches) return FileKind::kNoVerdict;
  return *record.ext_matches ? FileKind::kMatch : FileKind::kMismatch;
}

// KindOf never returns kDisguised, so that bit is tested apart; a match that is disguised is found
// by either bit.
bool OfKinds(KindSet set, const FileRecord& record) {
  return Contains(set, KindOf(record)) || (Contains(set, FileKind::kDisguised) &&
                                           record.content.judgement == NameJudgement::kDisguised);
}

// "mismatch,missing" gives 1 | 16 = 17. An empty name, as in "match,", is unknown and fails;
// `kinds` then still holds the names before it.
bool ParseKinds(std::string_view names, KindSet& kinds) {
  static constexpr std::pair<std::string_view, FileKind> kNames[] = {
      {"mismatch", FileKind::kMismatch},         {"match", FileKind::kMatch},
      {"unrecognised", FileKind::kUnrecognised}, {"error", FileKind::kError},
      {"missing", FileKind::kMissing},           {"disguised", FileKind::kDisguised},
  };
  kinds = 0;
  for (;;) {
    const std::size_t comma = names.find(',');
    // Without a comma the count is npos, which takes all that is left.
    const std::string_view name = names.substr(0, comma);
    const auto* found = std::find_if(std::begin(kNames), std::end(kNames),
                                     [&](const auto& row) { return row.first == name; });
    if (found == std::end(kNames)) return false;
    kinds |= static_cast<unsigned>(found->second);
    if (comma == std::string_view::npos) return true;
    names.remove_prefix(comma + 1);
  }
}

}  // namespace peruton
