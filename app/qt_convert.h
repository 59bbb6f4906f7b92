// Conversions between the program's own values (UTF-8 texts, Rgb colours) and Qt's.
#pragma once

#include <QColor>
#include <QString>
#include <string>

#include "app/colours.h"

namespace peruton {

inline QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline QColor ToQColor(Rgb colour) {
  return QColor(colour.r, colour.g, colour.b);
}

inline Rgb ToRgb(const QColor& colour) {
  return {colour.red(), colour.green(), colour.blue()};
}

}  // namespace peruton
