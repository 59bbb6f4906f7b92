// The value inspector's rows, their copy and their menu.
#include "app/value_panel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include "app/qt_convert.h"
#include "view/value_inspector.h"

namespace peruton {

// Shows one row for each reading InspectValues() returns, its label beside its value. The
// constructor makes the rows from empty input, and ShowValues() later replaces only the value
// column, so the current row stays put as the bytes change. Ctrl+C and the menu both end in
// CopyValue().
ValuePanel::ValuePanel(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAllColumnsShowFocus(true);
  setHeaderLabels({QStringLiteral("型"), QStringLiteral("値")});
  header()->setStretchLastSection(true);
  header()->setSectionsClickable(false);
  for (const InspectedValue& value : InspectValues({})) {
    addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(value.label), QString()}));
  }
  // The labels whole; the values take the rest.
  resizeColumnToContents(0);
  // A digit's width more keeps the labels clear of the values.
  setColumnWidth(0, columnWidth(0) + fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

void ValuePanel::ShowValues(std::string_view bytes) {
  const std::vector<InspectedValue> values = InspectValues(bytes);
  // Rows and values are paired by position and the labels are not rewritten, so InspectValues()
  // has to keep one order for all input.
  for (int i = 0; i < topLevelItemCount() && i < int(values.size()); ++i) {
    // A value cut by a narrow panel is whole in its tooltip.
    const QString value = ToQString(values[std::size_t(i)].value);
    topLevelItem(i)->setText(1, value);
    topLevelItem(i)->setToolTip(1, value);
  }
}

void ValuePanel::CopyValue() {
  if (QTreeWidgetItem* item = currentItem()) QGuiApplication::clipboard()->setText(item->text(1));
}

void ValuePanel::keyPressEvent(QKeyEvent* event) {
  // Handled before the base class, whose own copy takes the current cell and could yield the
  // label.
  if (event->matches(QKeySequence::Copy)) {
    CopyValue();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void ValuePanel::contextMenuEvent(QContextMenuEvent* event) {
  QTreeWidgetItem* item = itemAt(event->pos());
  if (!item) return;
  // CopyValue() reads the current item, so the row under the pointer must become current first.
  setCurrentItem(item);
  QMenu menu(this);
  QAction* copy = menu.addAction(QStringLiteral("値をコピー"));
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(!item->text(1).isEmpty());
  connect(copy, &QAction::triggered, this, [this] { CopyValue(); });
  menu.exec(event->globalPos());
}

}  // namespace peruton
