// A byte cursor over a dump: the byte the cursor is on, the pane it was put there from, and the
// selection that runs from an anchor byte to the cursor, both ends included.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "view/dump_map.h"

namespace peruton {

enum class CursorMove { kLeft, kRight, kUp, kDown, kLineStart, kLineEnd, kFirst, kLast };

class ByteCursor {
 public:
  // A cursor on byte 0 of `byte_count` bytes, nothing beyond it selected; none for 0 bytes.
  void Reset(std::size_t byte_count);
  bool Active() const { return count_ > 0; }

  std::size_t Cursor() const { return cursor_; }
  DumpPane Pane() const { return pane_; }
  // The selection: the bytes from the anchor to the cursor, at least the cursor's own byte.
  std::size_t SelectionBegin() const { return std::min(anchor_, cursor_); }
  std::size_t SelectionLength() const;

  // Puts the cursor on `byte` (clamped to the last one) from `pane`; `extend` keeps the anchor.
  void Place(std::size_t byte, DumpPane pane, bool extend);
  // Moves by a byte, a line of 16 bytes, to the line's ends or to the dump's ends; a move that
  // would leave the bytes stops at the first or last one.
  void Move(CursorMove move, bool extend);
  void SelectAll();

  // "オフセット: 0x001F (31)  選択: 4 バイト"; empty without bytes.
  std::string StatusText() const;

 private:
  std::size_t count_ = 0;
  std::size_t cursor_ = 0;
  std::size_t anchor_ = 0;
  DumpPane pane_ = DumpPane::kHex;
};

}  // namespace peruton
