// The main window's size and place on the screen.
#include "app/window_placement.h"

#include <algorithm>

namespace peruton {

// Fits the contents' size to the area first, then centres the frame from that final size, so the
// order matters.
WindowPlacement PlaceWindow(const ScreenArea& area, int width, int height,
                            const FrameMargins& frame, int min_width, int min_height) {
  const int frame_width = frame.left + frame.right, frame_height = frame.top + frame.bottom;
  WindowPlacement placed;
  // The minimum is applied last and wins over the area.
  placed.width = std::max(min_width, std::min(width, area.width - frame_width));
  placed.height = std::max(min_height, std::min(height, area.height - frame_height));
  // An oversized frame gives a negative gap, which 0 replaces, keeping the corner at the area's
  // edge.
  placed.x = area.x + std::max(0, (area.width - placed.width - frame_width) / 2);
  placed.y = area.y + std::max(0, (area.height - placed.height - frame_height) / 2);
  return placed;
}

}  // namespace peruton
