// The analysis list without widgets: its rows, the row comparison and the column-click sort.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "view/signal.h"

namespace peruton {

// Headings of the list's columns, left to right.
inline constexpr std::array<const char*, 6> kReportHeadings = {
    "ファイル名", "サイズ", "拡張子", "ヘッダー情報", "ハッシュ値", "検査結果"};
// The list's columns, each with its sort sign.
inline constexpr int kListColumns = static_cast<int>(kReportHeadings.size());
// Index of the digest cell within ReportRow::cells.
inline constexpr std::size_t kDigestCell = 3;
// The check column (ReportRow::CheckCell) as a cell index of AnalysisList::cell_changed.
inline constexpr std::size_t kCheckCell = 4;

// One row: the file name and the cells of columns 1-4 (size text, extension, description,
// digest text), and the text of column 5, the check: the name's judgement against the content
// type ("一致", "偽装の疑い：…", empty when unknown). A file that could not be inspected has its
// failure, which the check column shows in place of the judgement; the rows sort by the
// judgement all the same, as the command line's sorted outputs do. `attention` marks a row a
// user should look at (FileInspection's NeedsLook). `path` is the file's path as given, empty for
// a row made otherwise. `id` is given when the row is added and never changes, so a view can
// follow a row through sorts.
struct ReportRow {
  std::uint64_t id = 0;
  std::string name;
  std::array<std::string, 4> cells;
  std::string check;
  std::string failure;
  bool attention = false;
  std::string path;
  // The text the check column shows.
  const std::string& CheckCell() const { return failure.empty() ? check : failure; }
};

// The characters 0-9 of `text` in their order; every other byte is dropped.
std::string DigitsOnly(std::string_view text);

// Byte-wise comparison with a-z taken as A-Z: the first differing upper-cased bytes give their
// difference (as unsigned values); a text that begins the other gives the length difference.
int CompareNoCase(std::string_view a, std::string_view b);

// The texts of one row as the comparison reads them: the file name and the cells of columns 1-4.
struct RowTexts {
  std::string_view name;
  std::array<std::string_view, 4> cells;
  std::string_view check;  // column 5
};

// The row comparison by `column` with sign `sign` (+1, -1 or 0): negative when `a` goes before
// `b`. Column 0 compares names with CompareNoCase, column 1 the digits of the size texts as
// numbers, columns 2-4 the cells' bytes, column 5 the check texts' bytes; a greater `a` gives
// `sign`, any other `-sign`, so equal keys give the same sign both ways. Two rows without check
// texts give 0 by column 5, as when the column had no texts; columns 6 and above give 0.
int CompareRowTexts(int column, int sign, const RowTexts& a, const RowTexts& b);

// Sorts `items` stably with `compare`, which gives a negative, zero or positive int. An item
// from the right half goes first only when the comparison is positive, so a comparison that
// gives the same sign for both orders cannot make the sort read outside the items or loop.
template <typename T, typename Compare>
void StableMergeSort(std::vector<T>& items, Compare compare) {
  const std::size_t n = items.size();
  std::vector<T> buffer(n);
  std::vector<T>* from = &items;
  std::vector<T>* to = &buffer;
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        if (compare((*from)[i], (*from)[j]) > 0) {
          (*to)[k++] = std::move((*from)[j++]);
        } else {
          (*to)[k++] = std::move((*from)[i++]);
        }
      }
      while (i < mid) (*to)[k++] = std::move((*from)[i++]);
      while (j < hi) (*to)[k++] = std::move((*from)[j++]);
    }
    std::swap(from, to);
  }
  if (from != &items) items = std::move(*from);
}

// The order a column sorts in: the sign its comparison is multiplied by.
enum class SortDirection { kAscending = 1, kDescending = -1 };

class AnalysisList {
 public:
  AnalysisList() { sort_signs_.fill(0); }

  // Change notifications for a view: the list was emptied, a row was appended at the end (its
  // index), cell `cell` (0-3, or kCheckCell) of the row at `index` changed, the rows were
  // reordered.
  Signal<> cleared;
  Signal<std::size_t> row_added;
  Signal<std::size_t, std::size_t> cell_changed;  // index, cell
  Signal<> sorted;

  // In a deque, which grows without moving the rows it holds: a list of 100,000 rows gains its
  // next one in constant time.
  const std::deque<ReportRow>& Rows() const { return rows_; }

  // Discards every row.
  void Clear();
  // Appends a row at the end and returns its index.
  std::size_t Append(std::string name, std::array<std::string, 4> cells, std::string check = {},
                     std::string failure = {}, bool attention = false, std::string path = {});
  // Replaces cell `cell` (0-3) of the row at `index`; both must exist.
  void SetCell(std::size_t index, std::size_t cell, std::string text);
  // Gives the row at `index` the failure its check column shows, and marks it for a look; told
  // as a change of cell kCheckCell.
  void SetFailure(std::size_t index, std::string failure);

  // While a batch runs, column clicks, sorts and comparisons do nothing.
  bool BatchRunning() const { return batch_running_; }
  void SetBatchRunning(bool running) { batch_running_ = running; }

  // Index of the column whose heading was clicked (or sorted by) last.
  int SortColumn() const { return sort_column_; }
  // Sort sign of a column: 0, +1 or -1; 0 for a column the list does not have.
  int SortSign(int column) const {
    return column >= 0 && column < kListColumns ? sort_signs_[static_cast<std::size_t>(column)] : 0;
  }

  // Sets every sort sign to +1, as each finished batch does.
  void SetAllSignsPositive() { sort_signs_.fill(1); }

  // Heading click: ignored while a batch runs or for an index outside the sort signs; otherwise
  // remembers the column, negates its sign and sorts the rows with CompareRows.
  void SortByColumn(int column);

  // Sorts by `column` in `direction`, leaving the column and its sign as a click that sorted
  // that way would. Ignored as a click would be.
  void SortBy(int column, SortDirection direction);

  // Negative when `a` goes before `b`, positive when after, by column sort_column_ and its sign.
  // 0 while a batch runs, for a sign of 0, and for column 5 and above (no cells to compare, so
  // a click there keeps the order).
  int CompareRows(const ReportRow& a, const ReportRow& b) const;

 private:
  void Sort();

  bool batch_running_ = false;
  int sort_column_ = 0;
  std::array<int, kListColumns> sort_signs_;
  std::deque<ReportRow> rows_;
  std::uint64_t next_id_ = 0;
};

}  // namespace peruton
