// The analysis list's rows as the list view's model.
#include "app/report_model.h"

#include <algorithm>

#include "app/qt_convert.h"

namespace peruton {

// Presents the logic's report rows to a Qt view without copying them: shown_ holds list indexes,
// and data() reads the texts from the row itself. taken_ marks how far the list has been looked
// at; TakeNewRows() carries on from there and appends, while Rebuild() starts again from zero.
// Because shown_ stores positions, a list that was emptied or reordered needs Rebuild() before the
// view reads it again.
ReportModel::ReportModel(const WindowLogic& logic, QObject* parent)
    : QAbstractTableModel(parent), logic_(logic) {}

int ReportModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : int(shown_.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(kReportHeadings.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || std::size_t(index.row()) >= shown_.size()) return {};
  const ReportRow& row = logic_.List().Rows()[shown_[std::size_t(index.row())]];
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case 0:
          return ToQString(row.name);
        case 5:
          return ToQString(row.CheckCell());
        default:
          // Columns 1 to 4 are cells 0 to 3, one place on because the name takes column 0.
          return ToQString(row.cells[std::size_t(index.column() - 1)]);
      }
    case Qt::TextAlignmentRole:
      return index.column() == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::ToolTipRole:
      return index.column() == 5 && !row.failure.empty() ? ToQString(row.failure) : QVariant();
    default:
      return {};
  }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= int(kReportHeadings.size())) {
    return {};
  }
  if (role == Qt::DisplayRole) return QString::fromUtf8(kReportHeadings[std::size_t(section)]);
  if (role == Qt::TextAlignmentRole && section == 1) return int(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

// taken_ also moves past rows the filter rejects, so a later call does not test them again. The
// return on an empty batch keeps beginInsertRows() from getting a range that ends before it
// starts; with 3 rows shown and 2 joining, the range is 3 to 4.
void ReportModel::TakeNewRows() {
  const std::deque<ReportRow>& rows = logic_.List().Rows();
  std::vector<std::uint32_t> joining;
  for (; taken_ < rows.size(); ++taken_) {
    if (logic_.RowShown(rows[taken_])) joining.push_back(std::uint32_t(taken_));
  }
  if (joining.empty()) return;
  beginInsertRows({}, int(shown_.size()), int(shown_.size() + joining.size() - 1));
  shown_.insert(shown_.end(), joining.begin(), joining.end());
  endInsertRows();
}

void ReportModel::Rebuild() {
  beginResetModel();
  shown_.clear();
  const std::deque<ReportRow>& rows = logic_.List().Rows();
  for (taken_ = 0; taken_ < rows.size(); ++taken_) {
    if (logic_.RowShown(rows[taken_])) shown_.push_back(std::uint32_t(taken_));
  }
  shown_.shrink_to_fit();
  endResetModel();
}

void ReportModel::CellChanged(std::size_t index, std::size_t cell) {
  if (index >= taken_) return;  // read when the row is taken
  const int row = ViewRow(index);
  // A row the filter left out may need a look now that its digest failed.
  if (row < 0) {
    // The row belongs between others to keep shown_ ascending, so appending it would not do.
    if (logic_.RowShown(logic_.List().Rows()[index])) Rebuild();
    return;
  }
  const int column = cell == kCheckCell ? 5 : int(cell) + 1;
  emit dataChanged(this->index(row, column), this->index(row, column));
}

// The binary search relies on shown_ being ascending. With shown_ at 0, 2, 5, index 2 gives row 1,
// while index 3 stops at the 5 and gives -1.
int ReportModel::ViewRow(std::size_t index) const {
  const auto at = std::lower_bound(shown_.begin(), shown_.end(), std::uint32_t(index));
  return at != shown_.end() && *at == index ? int(at - shown_.begin()) : -1;
}

std::size_t ReportModel::Waiting() const {
  return logic_.List().Rows().size() - taken_;
}

}  // namespace peruton
