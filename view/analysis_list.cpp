// The analysis list's rows, row comparison and the column-click sort.
#include "view/analysis_list.h"

#include <cassert>
#include <iterator>

namespace peruton {

// Holds the report rows and tells views of each change by a signal emitted once the rows are
// updated. Both sort entries store a column and its sign, then Sort merges the rows with a
// comparison that reads this state back, so the two must be set first. A running batch blocks both
// entries and makes CompareRows give 0.
std::string DigitsOnly(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
}

// Folding upwards puts '_' (95) after the letters: "a_" against "AB" gives 95 - 66 = 29. The
// unsigned casts keep bytes above 127 after ASCII.
int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    int x = static_cast<unsigned char>(a[i]);
    int y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 'a' - 'A';
    if (y >= 'a' && y <= 'z') y -= 'a' - 'A';
    if (x != y) return x - y;
  }
  // Names are file names, far shorter than INT_MAX.
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

namespace {

// The size cell read as a number: its digits only, in double precision as the list always did.
double SizeValue(std::string_view cell) {
  // "1,234" builds up 1, 12, 123, 1234; a cell without digits counts as 0.
  double value = 0;
  for (char c : DigitsOnly(cell)) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

void AnalysisList::Clear() {
  rows_.clear();
  cleared.Emit();
}

std::size_t AnalysisList::Append(std::string name, std::array<std::string, 4> cells,
                                 std::string check, std::string failure, bool attention,
                                 std::string path) {
  // Clear leaves next_id_ alone, so a later row never reuses an id.
  rows_.push_back(ReportRow{next_id_++, std::move(name), std::move(cells), std::move(check),
                            std::move(failure), attention, std::move(path)});
  const std::size_t index = rows_.size() - 1;
  row_added.Emit(index);
  return index;
}

void AnalysisList::SetCell(std::size_t index, std::size_t cell, std::string text) {
  assert(index < rows_.size() && cell < 4);
  rows_[index].cells[cell] = std::move(text);
  cell_changed.Emit(index, cell);
}

void AnalysisList::SetFailure(std::size_t index, std::string failure) {
  assert(index < rows_.size());
  // `check` stays as it was, so the row's sort key does not change.
  rows_[index].failure = std::move(failure);
  rows_[index].attention = true;
  cell_changed.Emit(index, kCheckCell);
}

void AnalysisList::SortByColumn(int column) {
  if (batch_running_ || column < 0 || column >= kListColumns) return;
  sort_column_ = column;
  // A sign of 0 stays 0, so such a click keeps the order yet still emits `sorted`; from +1 the
  // first click sorts descending.
  sort_signs_[column] = -sort_signs_[column];
  Sort();
}

void AnalysisList::SortBy(int column, SortDirection direction) {
  if (batch_running_ || column < 0 || column >= kListColumns) return;
  sort_column_ = column;
  sort_signs_[column] = static_cast<int>(direction);
  Sort();
}

void AnalysisList::Sort() {
  // Until the assign below, rows_ holds moved-from rows, so the comparison may read only its two
  // arguments.
  std::vector<ReportRow> rows(std::make_move_iterator(rows_.begin()),
                              std::make_move_iterator(rows_.end()));
  StableMergeSort(rows,
                  [this](const ReportRow& a, const ReportRow& b) { return CompareRows(a, b); });
  rows_.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  sorted.Emit();
}

int CompareRowTexts(int column, int sign, const RowTexts& a, const RowTexts& b) {
  switch (column) {
    case 0:
      return CompareNoCase(a.name, b.name) * sign;
    case 1:
      // Equal sizes give -sign. With +1 that is -1 and the left row stays first; with -1 it is +1,
      // so tied rows swap on each descending sort.
      return SizeValue(a.cells[0]) > SizeValue(b.cells[0]) ? sign : -sign;
    case 2:
    case 3:
    case 4: {
      // string_view compares bytes as unsigned values, a beginning being the smaller.
      const std::size_t cell = static_cast<std::size_t>(column) - 1;
      return a.cells[cell] > b.cells[cell] ? sign : -sign;
    }
    case 5:
      // Without this, rows lacking check texts would count as ties and be reversed by a descending
      // sort.
      if (a.check.empty() && b.check.empty()) return 0;
      return a.check > b.check ? sign : -sign;
    default:
      return 0;
  }
}

int AnalysisList::CompareRows(const ReportRow& a, const ReportRow& b) const {
  if (batch_running_ || sort_column_ < 0 || sort_column_ >= kListColumns) return 0;
  auto texts = [](const ReportRow& row) {
    return RowTexts{row.name, {row.cells[0], row.cells[1], row.cells[2], row.cells[3]}, row.check};
  };
  return CompareRowTexts(sort_column_, sort_signs_[sort_column_], texts(a), texts(b));
}

}  // namespace peruton
