// The window's widgets, found by their object names, as the window keeps them to itself.
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <string>

namespace peruton::test {

// The child of `window` named `name`, of type T; a test that asks for a widget the window does
// not have stops there.
template <typename T>
T* Widget(const QObject& window, const std::string& name) {
  T* widget = window.findChild<T*>(QString::fromStdString(name));
  if (!widget) qFatal("the window has no %s", name.c_str());
  return widget;
}

}  // namespace peruton::test
