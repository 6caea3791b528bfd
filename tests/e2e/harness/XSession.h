// What a player sees on the X server: the program's top-level windows found by their role, their
// place and whether they are shown; clicks through XTest; screenshots.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace tavrel::e2e {

using XWindow = unsigned long;

struct WindowState {
  XWindow Id = 0;
  bool Viewable = false;  // mapped, and so are its ancestors
  int Left = 0;           // root coordinates of the window's top-left pixel
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::string Title;  // _NET_WM_NAME, else WM_NAME
};

struct Rgb {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Pixels read back from the screen, row by row.
struct Image {
  int Width = 0;
  int Height = 0;
  std::vector<Rgb> Pixels;

  [[nodiscard]] Rgb At(int x, int y) const {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(x)];
  }
  // Writes a PNG; false when it could not.
  bool SavePng(const std::filesystem::path& path) const;
};

class XSession {
 public:
  // Throws std::runtime_error when the display cannot be opened or lacks XTest.
  explicit XSession(const std::string& display);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // The top-level window of process pid whose WM_WINDOW_ROLE is role, at this moment.
  [[nodiscard]] std::optional<WindowState> FindWindow(pid_t pid, const std::string& role);

  // Every window of process pid that is a top-level window of the desktop (with a role or not).
  [[nodiscard]] std::vector<WindowState> WindowsOf(pid_t pid);

  // A left click (press and release) at root coordinates.
  void Click(int x, int y);

  // The screen's pixels in the given rectangle of root coordinates, clipped to the screen.
  [[nodiscard]] Image Capture(int left, int top, int width, int height);
  [[nodiscard]] Image CaptureScreen();

  // Paints the desktop behind all windows in one colour, so a see-through part of a window shows
  // a colour the test knows.
  void PaintDesktop(Rgb colour);

 private:
  [[nodiscard]] std::optional<WindowState> Describe(XWindow window);
  [[nodiscard]] std::optional<std::string> TextProperty(XWindow window, const char* name,
                                                        const char* type);
  [[nodiscard]] std::optional<unsigned long> PidOf(XWindow window);
  void CollectTopLevels(XWindow parent, int depth, std::vector<XWindow>& found);

  Display* display_ = nullptr;
};

}  // namespace tavrel::e2e
