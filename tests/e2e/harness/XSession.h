// What a player sees on the X server: the program's top-level windows found by their role, their
// place and whether they are shown; the player's pointer and keyboard through XTest; screenshots;
// and a backdrop window that records the presses that fall through the windows above it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Xlib's display, declared as Xlib declares it.
using Display = struct _XDisplay;

namespace tavrel::e2e {

using XWindow = unsigned long;

struct WindowState {
  XWindow Id = 0;
  bool Viewable = false;  // mapped, and so are its ancestors
  int Left = 0;           // root coordinates of the window's top-left pixel
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::string Title;              // _NET_WM_NAME, else WM_NAME
  bool OverrideRedirect = false;  // a menu or tooltip, placed by the program itself
};

struct Point {
  int X = 0;
  int Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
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

  // Windows of process pid anywhere below ancestor (such as icons a tray has embedded).
  [[nodiscard]] std::vector<WindowState> WindowsOfInside(pid_t pid, XWindow ancestor);

  // Whether some client owns the selection of that name (such as a tray manager's).
  [[nodiscard]] bool SelectionOwned(const std::string& selection);

  // Asks a window to close, as a window manager does for Alt+F4 or its close button.
  void RequestClose(XWindow window);

  // Every window directly below the root that is shown at this moment, of any process.
  [[nodiscard]] std::vector<WindowState> ShownTopLevels();

  // Whether a point in the window's own coordinates lies in its bounding shape (what shows) or
  // its input shape (what takes the pointer); an unshaped window holds its whole rectangle.
  enum class Shape { Bounding, Input };
  [[nodiscard]] bool ShapeContains(XWindow window, Shape shape, int x, int y);

  // Moves a top-level window the way a window manager would; no window manager runs here.
  void MoveWindow(XWindow window, int left, int top);

  // The pointer, at root coordinates; buttons are X buttons (1 left, 3 right).
  void MovePointer(int x, int y);
  void PressButton(int button);
  void ReleaseButton(int button);
  // Whether no client holds the pointer grabbed at this moment. A window manager keeps the
  // pointer grabbed for a moment after the release that ends a move or a resize: a press sent
  // before it lets go goes to the window manager, not to the window under the pointer.
  [[nodiscard]] bool PointerFree();
  // Has the window under the pointer see the pointer leave and enter it again where it is (a grab
  // of the test's own and its release), as a hand coming back over it would. A client that
  // follows the pointer by its moves since the last crossing (Weston's X11 back end) learns from
  // the crossing where the pointer is.
  void CrossPointerAgain();
  // A click (press and release) at root coordinates.
  void Click(int x, int y, int button = 1);
  // Presses at from, moves by (dx, dy) in steps as a hand does, and releases there.
  void Drag(Point from, int dx, int dy);

  // Presses the keys named by their X keysym names ("Control_L", "n") in order and releases
  // them in reverse order.
  void PressKeys(const std::vector<std::string>& keysyms);
  // Types printable ASCII text key by key, with Shift where the layout needs it.
  void Type(const std::string& text);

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
  void Key(unsigned long keysym, bool down);

  std::string name_;
  Display* display_ = nullptr;

  void CollectInside(XWindow parent, pid_t pid, std::vector<XWindow>& found);

  friend class Backdrop;
  friend class IconifyRequests;
};

// A plain window of the test's own that covers the screen below every other window and records
// each button press that reaches it: a press there went through the windows above.
class Backdrop {
 public:
  // Throws std::runtime_error when it cannot be made.
  Backdrop(const XSession& x, Rgb colour);
  ~Backdrop();
  Backdrop(const Backdrop&) = delete;
  Backdrop& operator=(const Backdrop&) = delete;

  // Root coordinates of every press that has reached the backdrop so far, in order.
  [[nodiscard]] std::vector<Point> Presses();

 private:
  Display* display_ = nullptr;  // a connection of its own, so its events are its own
  XWindow window_ = 0;
  std::vector<Point> presses_;
};

// What a window manager would be asked to do: records the windows whose program asked for them to
// be minimised (iconified), through a connection of its own.
class IconifyRequests {
 public:
  // Throws std::runtime_error when the display cannot be opened.
  explicit IconifyRequests(const XSession& x);
  ~IconifyRequests();
  IconifyRequests(const IconifyRequests&) = delete;
  IconifyRequests& operator=(const IconifyRequests&) = delete;

  // Every window asked to be minimised so far, in order.
  [[nodiscard]] std::vector<XWindow> Windows();

 private:
  Display* display_ = nullptr;
  std::vector<XWindow> windows_;
};

}  // namespace tavrel::e2e
