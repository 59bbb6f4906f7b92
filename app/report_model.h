// The analysis list as a table model for the list view: the rows taken so far (new rows join in
// bunches), those the filter leaves, each cell's text read from the row when it is drawn, so a
// row costs the view no more than an index.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

#include "app/window_logic.h"

namespace peruton {

class ReportModel final : public QAbstractTableModel {
 public:
  ReportModel(const WindowLogic& logic, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // Display: the row's texts; right alignment for the size; the whole failure as the check
  // cell's tooltip.
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Rows appended to the list since they were last taken join the view.
  void TakeNewRows();
  // All rows taken again: after the list was emptied, sorted or filtered otherwise.
  void Rebuild();
  // Cell `cell` (0-3, or kCheckCell) of the list's row at `index` changed.
  void CellChanged(std::size_t index, std::size_t cell);
  // The list's index of the view's row `row`, and the view's row of a list index (-1 when the
  // filter leaves it out or it was not taken yet).
  std::size_t ListIndex(int row) const { return shown_[std::size_t(row)]; }
  int ViewRow(std::size_t index) const;
  // Rows of the list not taken yet.
  std::size_t Waiting() const;

 private:
  const WindowLogic& logic_;
  std::vector<std::uint32_t> shown_;  // list indexes of the rows in view, ascending
  std::size_t taken_ = 0;             // rows of the list looked at so far
};

}  // namespace peruton
