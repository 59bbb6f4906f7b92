// The window's small widgets: status panel, focus ring, tool-bar button, list delegate.
#include "app/widgets.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "app/colours.h"
#include "app/qt_convert.h"

namespace peruton {

namespace {

// The focus ring's colour in `palette`: its highlight, made to stand out from the window colour
// around the ring and from the colour of `inside`, the role of what the ring is drawn on.
QColor RingColour(const QPalette& palette, QPalette::ColorRole inside) {
  return ToQColor(ChooseSignalColour(ToRgb(palette.color(QPalette::Active, QPalette::Highlight)),
                                     ToRgb(palette.color(QPalette::WindowText)),
                                     ToRgb(palette.color(QPalette::Window)),
                                     ToRgb(palette.color(inside))));
}

}  // namespace

void DrawFocusRing(QPainter& painter, const QRect& rect, const QPalette& palette,
                   QPalette::ColorRole inside) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(RingColour(palette, inside));
  const QRegion outer(rect), inner(rect.adjusted(2, 2, -2, -2));
  for (const QRect& part : outer.subtracted(inner)) painter.drawRect(part);
  painter.restore();
}

// The ring follows the part of the button the tool bar leaves visible, so that it stays whole
// where the bar is lower than the button.
void ToolBarButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  DrawFocusRing(painter, visibleRegion().boundingRect(), palette(), QPalette::Button);
}

void FocusTabBar::paintEvent(QPaintEvent* event) {
  QTabBar::paintEvent(event);
  if (!hasFocus() || currentIndex() < 0) return;
  QPainter painter(this);
  DrawFocusRing(painter, tabRect(currentIndex()), palette(), QPalette::Window);
}

FocusRing::FocusRing(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void FocusRing::setWidget(QWidget* widget) {
  if (widget_) widget_->removeEventFilter(this);
  widget_ = widget;
  if (!widget_) {
    hide();
    return;
  }
  setParent(widget_);
  widget_->installEventFilter(this);
  Fit();
  show();
  raise();
}

void FocusRing::Fit() {
  setGeometry(widget_->rect());
  setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(2, 2, -2, -2))));
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget_) {
    if (event->type() == QEvent::Resize) Fit();
    if (event->type() == QEvent::Destroy) widget_ = nullptr;
  }
  return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawFocusRing(painter, rect(), palette(), QPalette::Base);
}

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent) {}

void StatusPanel::setText(const QString& text) {
  text_ = text;
  setToolTip(shownText() == text_ ? QString() : text_);
  update();
}

QString StatusPanel::shownText() const {
  return fontMetrics().elidedText(text_, Qt::ElideRight, contentsRect().width());
}

int StatusPanel::widthFor(const QString& text) const {
  // The frame and margins around the text, and a pixel for a glyph that overhangs its advance.
  return fontMetrics().horizontalAdvance(text) + width() - contentsRect().width() + 1;
}

QSize StatusPanel::sizeHint() const {
  return {std::max(preferred_width_, QFrame::sizeHint().width()),
          fontMetrics().height() + 2 * frameWidth()};
}

void StatusPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void StatusPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  setText(text_);
}

int ReportDelegate::TextMargin(const QWidget* view) {
  return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

void ReportDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  painter->save();
  painter->setPen(option.palette.color(QPalette::Mid));
  painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  painter->restore();
}

QSize ReportDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  size.setHeight(std::max(size.height(), option.fontMetrics.height() + 4));
  return size;
}

// A cell's own tooltip (a failure's whole text) comes first; otherwise a cut text is shown whole.
bool ReportDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                               const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip) {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  QString text = index.data(Qt::ToolTipRole).toString();
  if (text.isEmpty()) {
    text = index.data(Qt::DisplayRole).toString();
    if (option.fontMetrics.horizontalAdvance(text) <= option.rect.width() - 2 * TextMargin(view)) {
      text.clear();
    }
  }
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
  }
  return true;
}

}  // namespace peruton
