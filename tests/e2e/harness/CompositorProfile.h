// Desktops that draw the program's windows otherwise than a bare X server does: a compositor
// (picom with Debian's sample settings, shadows on) and a screen scaled by two. What the tests
// read there from the X server: the desktop's picture a compositor draws behind the windows, and
// a window's opaque region, icons and shape.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/XSession.h"

namespace tavrel::e2e {

// Writes Debian's picom sample settings (shadows of radius 7 at -7,-7, fading, inactive windows at
// 80 % opacity) to path, with vsync off: Xvfb has no way to sync, and picom refuses to start
// without one when asked for it. Throws std::runtime_error when the package's file is missing.
void WritePicomSampleSettings(const std::filesystem::path& path);

// The desktop's picture the way background setters leave it: the root window's background pixmap,
// named by _XROOTPMAP_ID and _XSETROOT_ID, which compositors draw behind the windows (the root's
// plain background colour they do not see). One colour; it stays while the object lives.
class DesktopPicture {
 public:
  // Throws std::runtime_error when the display cannot be opened.
  DesktopPicture(const std::string& display, Rgb colour);
  ~DesktopPicture();
  DesktopPicture(const DesktopPicture&) = delete;
  DesktopPicture& operator=(const DesktopPicture&) = delete;

 private:
  Display* display_ = nullptr;
  unsigned long pixmap_ = 0;
};

struct Box {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  [[nodiscard]] bool Contains(int x, int y) const {
    return x >= Left && y >= Top && x < Left + Width && y < Top + Height;
  }
};

// The place of pixel (x, y) in an array of rows width pixels wide.
[[nodiscard]] inline std::size_t Index(int x, int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x);
}

[[nodiscard]] bool AnyContains(const std::vector<Box>& boxes, int x, int y);

// The window's _NET_WM_OPAQUE_REGION as the X server holds it, in the window's pixels; nothing
// when the window has none.
[[nodiscard]] std::optional<std::vector<Box>> OpaqueRegion(const std::string& display,
                                                           XWindow window);

// The sizes of the pictures in the window's _NET_WM_ICON, in their order.
[[nodiscard]] std::vector<std::pair<int, int>> WindowIconSizes(const std::string& display,
                                                               XWindow window);

// The rectangles of the window's bounding shape (what shows) or input shape (what takes the
// pointer), in the window's pixels.
[[nodiscard]] std::vector<Box> ShapeBoxes(const std::string& display, XWindow window,
                                          XSession::Shape shape);

}  // namespace tavrel::e2e
