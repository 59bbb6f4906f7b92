// The window's small widgets: a status panel, the focus ring, a tool-bar button that shows its
// focus, and the delegate that draws the analysis list's cells.
#pragma once

#include <QFrame>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

namespace peruton {

// A status bar panel: a text too long for its width ends in "…" and is then shown whole as the
// panel's tooltip.
class StatusPanel final : public QFrame {
 public:
  explicit StatusPanel(QWidget* parent);
  QString text() const { return text_; }
  void setText(const QString& text);
  // The text as drawn: whole, or cut to the width with "…".
  QString shownText() const;
  // The width that holds `text` whole in the panel's font, frame and margins included.
  int widthFor(const QString& text) const;
  // The width the panel asks for where the bar has room; it may be narrowed below it.
  void setPreferredWidth(int width) { preferred_width_ = width; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString text_;
  int preferred_width_ = 0;
};

// A ring of the signal contrast along the inside edge of the view that has the keyboard focus,
// drawn over the view so that nothing around it can cover it.
class FocusRing final : public QWidget {
 public:
  explicit FocusRing(QWidget* parent);
  // Follows `widget` (null: none) until it is given another.
  void setWidget(QWidget* widget);
  QWidget* widget() const { return widget_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Fit();
  QWidget* widget_ = nullptr;
};

// A tool bar button that shows the keyboard focus with a whole ring of the signal contrast.
class ToolBarButton final : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The page tabs' bar, whose tab with the keyboard focus shows a whole ring of the signal
// contrast (the style's own focus mark stands too little from the tab).
class FocusTabBar final : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The list's cells: grid lines on their right and bottom edges, and a cell whose text does not
// fit, or that names a failure, shows its whole text as its tooltip.
class ReportDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Room the style leaves on each side of a cell's text.
  static int TextMargin(const QWidget* view);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // Rows high enough for the font's whole height, descenders included, above the grid line.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
};

// Draws two pixels of the ring colour for `palette` along the inside of `rect`, on a surface of
// the role `inside`, not anti-aliased so that every pixel has the colour's full contrast.
void DrawFocusRing(QPainter& painter, const QRect& rect, const QPalette& palette,
                   QPalette::ColorRole inside);

}  // namespace peruton
