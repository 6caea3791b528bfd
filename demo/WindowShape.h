// A window's visible shape, read once from the X server: the driver masks its pictures with it,
// which per-pixel questions to the server would make take many seconds.
#pragma once

#include <string>
#include <vector>

namespace tavrel::demo {

struct ShapeRectangle {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// The rectangles of the window's bounding shape in its own coordinates (its whole rectangle when
// it has no shape); empty when the display or the window cannot be read.
[[nodiscard]] std::vector<ShapeRectangle> BoundingShape(const std::string& display,
                                                        unsigned long window);

}  // namespace tavrel::demo
