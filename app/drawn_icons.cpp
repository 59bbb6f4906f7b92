// The window's pictures: the verdict's sign, the exit cross and the window icon.
#include "app/drawn_icons.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace peruton {

namespace {

// A 16-pixel picture drawn in code, sharp at the device's pixel ratio.
template <typename Draw>
QIcon DrawnIcon(qreal pixel_ratio, Draw draw) {
  // Rounded up so that the 16 logical units always fit: a ratio of 1.5 gives 24 device pixels, 1.1
  // gives 18 rather than 17.
  const int side = int(std::ceil(16 * pixel_ratio));
  QPixmap pixmap(side, side);
  // Set before the painter opens, so that each `draw` works in coordinates from 0 to 16 whatever
  // the ratio; without it the picture would fill only a corner of a larger pixmap.
  pixmap.setDevicePixelRatio(pixel_ratio);
  // A new pixmap's contents are undefined, so it is cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  // Painting has to be finished before the pixmap is copied into the icon.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace

QIcon VerdictIcon(bool agrees, const QColor& ink, const QColor& background, qreal pixel_ratio) {
  return DrawnIcon(pixel_ratio, [&](QPainter& painter) {
    if (agrees) {
      painter.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
      return;
    }
    painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(ink);
    painter.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)}));
    // The exclamation mark is painted over the triangle in `background`, not left transparent, so
    // the icon has to be drawn again when the field's colour changes.
    painter.setPen(QPen(background, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8, 6), QPointF(8, 9.5));
    // The round cap turns this single point into a dot as wide as the pen, 2 units.
    painter.drawPoint(QPointF(8, 12.2));
  });
}

QIcon DigestMatchIcon(bool match, const QColor& ink, qreal pixel_ratio) {
  return DrawnIcon(pixel_ratio, [&](QPainter& painter) {
    painter.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (match) {
      painter.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
      return;
    }
    painter.drawLine(QPointF(3, 3), QPointF(13, 13));
    painter.drawLine(QPointF(13, 3), QPointF(3, 13));
  });
}

QIcon TrailingDataIcon(const QColor& ink, qreal pixel_ratio) {
  return DrawnIcon(pixel_ratio, [&](QPainter& painter) {
    painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(2.5, 1.5, 8, 9));  // the file as its format ends
    painter.drawLine(QPointF(4.5, 4.5), QPointF(8.5, 4.5));
    painter.drawLine(QPointF(4.5, 7.5), QPointF(8.5, 7.5));
    painter.setBrush(ink);
    painter.drawRect(QRectF(7.5, 10.5, 6, 4));  // what follows its end
  });
}

// The exit button's picture: a cross in the button's text colour, readable in any palette.
QIcon ExitIcon(const QColor& ink, qreal pixel_ratio) {
  return DrawnIcon(pixel_ratio, [&](QPainter& painter) {
    painter.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
  });
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All sizes share one drawing on a 64-unit grid; at 16 pixels the scale is 0.25, so the
    // handle's 5-unit pen comes out 1.25 pixels wide.
    painter.scale(size / 64.0, size / 64.0);
    // The page with its hex rows.
    painter.setPen(QPen(QColor(0x33, 0x3d, 0x4f), 2));
    painter.setBrush(QColor(0xf4, 0xf1, 0xe8));
    painter.drawRect(QRectF(6, 4, 40, 52));
    painter.setPen(QPen(QColor(0x2f, 0x7d, 0x32), 3));
    // Four rows, at y = 14, 22, 30 and 38; the next, 46, is past the limit.
    for (int y = 14; y <= 44; y += 8) painter.drawLine(QPointF(12, y), QPointF(40, y));
    // The magnifying glass over the first bytes.
    painter.setPen(QPen(QColor(0xb7, 0x1c, 0x1c), 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(45, 45), QPointF(58, 58));
    painter.setPen(QPen(QColor(0xb7, 0x1c, 0x1c), 4));
    // Partly transparent, so the rows already drawn show through the lens.
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawEllipse(QPointF(36, 34), 13, 13);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace peruton
