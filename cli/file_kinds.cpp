// The kinds of inspected files, and the lists of them that --only and --fail-on take.
#include "cli/file_kinds.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace peruton {

// Sorts an inspected file into one exclusive kind and matches it against the sets that a
// comma-separated list is parsed into. The order of the tests matters: the extension's verdict
// counts only for a file that exists, was read and was recognised. OfKinds adds the two kinds that
// stand beside that one.
FileKind KindOf(const FileInspection& record) {
  if (!record.exists) return FileKind::kMissing;
  if (record.error) return FileKind::kError;
  if (!record.recognised) return FileKind::kUnrecognised;
  if (!record.ext_matches) return FileKind::kNoVerdict;
  return *record.ext_matches ? FileKind::kMatch : FileKind::kMismatch;
}

bool OfKinds(KindSet set, const FileInspection& record) {
  return Contains(set, KindOf(record)) ||
         (Contains(set, FileKind::kDisguised) &&
          record.content.judgement == NameJudgement::kDisguised) ||
         (Contains(set, FileKind::kTrailing) && record.content.trailing.has_value());
}

// "match,missing" gives 2 | 16 = 18. A name must match exactly, and an empty one matches no row,
// so "", "match," and "match,,error" all give nothing. A returned set is therefore never 0.
std::optional<KindSet> ParseKinds(std::string_view names) {
  static constexpr std::pair<std::string_view, FileKind> kNames[] = {
      {"mismatch", FileKind::kMismatch},         {"match", FileKind::kMatch},
      {"unrecognised", FileKind::kUnrecognised}, {"error", FileKind::kError},
      {"missing", FileKind::kMissing},           {"disguised", FileKind::kDisguised},
      {"trailing", FileKind::kTrailing},
  };
  KindSet kinds = 0;
  for (;;) {
    const std::size_t comma = names.find(',');
    const std::string_view name = names.substr(0, comma);
    const auto* found = std::find_if(std::begin(kNames), std::end(kNames),
                                     [&](const auto& row) { return row.first == name; });
    if (found == std::end(kNames)) return std::nullopt;
    kinds |= static_cast<unsigned>(found->second);
    if (comma == std::string_view::npos) return kinds;
    names.remove_prefix(comma + 1);
  }
}

}  // namespace peruton
