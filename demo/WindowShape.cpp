/*
 * Copies a window's bounding rectangles over a short-lived X connection of its own, sparing
 * callers Xlib types.
 */
#include "WindowShape.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace tavrel::demo {

std::vector<ShapeRectangle> BoundingShape(const std::string& display, unsigned long window) {
  std::vector<ShapeRectangle> shape;
  ::Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) {
    return shape;
  }
  // Starts at 0 so that the loop is skipped if the query returns null without setting it.
  int count = 0;
  int ordering = 0;
  XRectangle* rectangles =
      XShapeGetRectangles(connection, window, ShapeBounding, &count, &ordering);
  for (int i = 0; i < count; ++i) {
    shape.push_back({rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height});
  }
  // Xlib allocated this array, and it is ours to free.
  if (rectangles != nullptr) {
    XFree(rectangles);
  }
  XCloseDisplay(connection);
  return shape;
}

}  // namespace tavrel::demo
