// The dump's byte cursor and its selection.
#include "view/byte_cursor.h"

#include <algorithm>

namespace peruton {
namespace {

// Tracks a cursor and an anchor, both kept below the byte count that Reset sets. Move only works
// out a target; Place clamps it and decides whether the anchor follows. With no bytes, moves do
// nothing.
constexpr std::size_t kLineBytes = 16;

}  // namespace

void ByteCursor::Reset(std::size_t byte_count) {
  count_ = byte_count;
  cursor_ = anchor_ = 0;
  pane_ = DumpPane::kHex;
}

std::size_t ByteCursor::SelectionLength() const {
  // Both ends are 0 here, which the inclusive formula would count as one byte.
  if (!Active()) return 0;
  return std::max(anchor_, cursor_) - SelectionBegin() + 1;
}

void ByteCursor::Place(std::size_t byte, DumpPane pane, bool extend) {
  if (!Active()) return;
  // The Active check keeps count_ - 1 from wrapping round at zero.
  cursor_ = std::min(byte, count_ - 1);
  pane_ = pane;
  if (!extend) anchor_ = cursor_;
}

void ByteCursor::Move(CursorMove move, bool extend) {
  if (!Active()) return;
  const std::size_t last = count_ - 1;
  const std::size_t line_start = cursor_ - cursor_ % kLineBytes;
  std::size_t to = cursor_;
  switch (move) {
    case CursorMove::kLeft:
      to = cursor_ > 0 ? cursor_ - 1 : 0;
      break;
    case CursorMove::kRight:
      to = std::min(cursor_ + 1, last);
      break;
    case CursorMove::kUp:
      to = cursor_ >= kLineBytes ? cursor_ - kLineBytes : cursor_;
      break;
    case CursorMove::kDown:
      // Stays put rather than clamping, to keep the column: with 40 bytes, 30 + 16 = 46 is past
      // 39, so the cursor remains on 30.
      to = cursor_ + kLineBytes <= last ? cursor_ + kLineBytes : cursor_;
      break;
    case CursorMove::kLineStart:
      to = line_start;
      break;
    case CursorMove::kLineEnd:
      // In a short last line the end is the last byte: from 37 of 40 bytes, min(47, 39) = 39.
      to = std::min(line_start + kLineBytes - 1, last);
      break;
    case CursorMove::kFirst:
      to = 0;
      break;
    case CursorMove::kLast:
      to = last;
      break;
  }
  Place(to, pane_, extend);
}

void ByteCursor::SelectAll() {
  if (!Active()) return;
  anchor_ = 0;
  cursor_ = count_ - 1;
}

std::string ByteCursor::StatusText() const {
  if (!Active()) return "";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // Digits go in lowest first, padded to four; 0x12345 takes five.
  for (std::size_t value = cursor_; value > 0 || hex.size() < 4; value >>= 4) {
    hex.insert(hex.begin(), kDigits[value & 15]);
  }
  return "オフセット: 0x" + hex + " (" + std::to_string(cursor_) +
         ")  選択: " + std::to_string(SelectionLength()) + " バイト";
}

}  // namespace peruton
