// The dump view: the hex dump and its character pane in a read-only text view, with a byte
// cursor and selection of its own that the mouse and the keys move, mirrored in both panes, and
// the copies of the selected bytes.
#pragma once

#include <QPlainTextEdit>
#include <optional>
#include <string>

#include "app/colours.h"
#include "platform/cp932.h"
#include "view/byte_cursor.h"
#include "view/dump_map.h"

namespace peruton {

class DumpView final : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit DumpView(QWidget* parent);

  // Shows `dump` (CP932 bytes as the header reader built them); the cursor starts on byte 0.
  void ShowDump(const std::string& dump);
  // The width that shows a whole line of the dump (16 bytes in hex and in the character pane)
  // without wrapping it: text, margins, frame and vertical scroll bar.
  int WholeLineWidth() const;
  // Colours of the selection, redrawn at once.
  void SetSelectionColours(const SelectionColours& colours);

  // The byte cursor and selection, and the bytes the dump shows.
  const ByteCursor& Cursor() const { return cursor_; }
  const DumpMap& Bytes() const { return map_; }
  // The bytes from the cursor to the end of the dump; empty without a cursor.
  std::string BytesFromCursor() const;
  // The selected bytes to the clipboard: as hex ("50 4B 03 04"), or as the character pane
  // shows them.
  void CopyBytesAsHex();
  void CopyBytesAsText();

 signals:
  // The cursor or the selection moved, or a new dump put the cursor back on its first byte.
  void cursorMoved();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Marks the cursor byte and the selection in both panes and puts the caret on the cursor.
  void ShowCursor();
  void Mouse(QMouseEvent* event);
  bool Key(QKeyEvent* event);
  void Menu(const QPoint& at);
  // The byte under a point of the viewport.
  std::optional<DumpMap::Hit> ByteUnder(const QPoint& point) const;
  std::string SelectedBytes() const;

  std::string shown_dump_;
  DumpMap map_;
  ByteCursor cursor_;
  DisplayGlyphs glyphs_;
  SelectionColours selection_;
};

}  // namespace peruton
