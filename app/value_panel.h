// The value inspector beside the dump: the bytes from the cursor as integers, floats, times and
// a character, one reading a row; read-only, a row's value copied with Ctrl+C or its menu.
#pragma once

#include <QTreeWidget>
#include <string_view>

namespace peruton {

class ValuePanel final : public QTreeWidget {
 public:
  explicit ValuePanel(QWidget* parent);
  // Shows the readings of `bytes`, those from the cursor to the end of the dump.
  void ShowValues(std::string_view bytes);
  // The current row's value to the clipboard.
  void CopyValue();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace peruton
