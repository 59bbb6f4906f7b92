// Where the main window goes: centred on the screen's available area and never larger than it,
// frame included.
#pragma once

namespace peruton {

struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

// The window manager's frame around the window's contents.
struct FrameMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The frame's top-left corner and the contents' size.
struct WindowPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The contents keep `width` by `height` where the frame fits `area`, and shrink to fit where it
// does not (never below `min_width` by `min_height`); the frame is then centred in `area`, its
// top-left corner kept inside it.
WindowPlacement PlaceWindow(const ScreenArea& area, int width, int height,
                            const FrameMargins& frame, int min_width = 0, int min_height = 0);

}  // namespace peruton
