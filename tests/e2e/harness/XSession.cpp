/*
 * Looks at and drives an X display from outside the programs on it: windows are found by walking
 * the window tree and reading their properties, input is faked through XTEST, and pixels are read
 * from the root window. XSession uses one connection for all this and calls XSync where the server
 * must have handled earlier requests before the caller goes on. Backdrop and IconifyRequests open
 * connections of their own to the same display, so the events they collect wait in separate queues
 * until a test asks for them.
 */
#include "harness/XSession.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace tavrel::e2e {
namespace {

// Windows come and go while a test looks at them; a request about a window that has just been
// destroyed must not end the test binary, as Xlib's default handler would.
int IgnoreXError(Display*, XErrorEvent*) {
  // Xlib ignores this value; a request that expects a reply still reports the failure through its
  // own result.
  return 0;
}

// How deep below the root a top-level window may sit: directly, or inside a frame.
constexpr int kTopLevelDepth = 2;

// A drag moves the pointer in this many steps, as a hand does, not in one jump.
constexpr int kDragSteps = 8;

// Packs the channels with red in the high byte, which presumes a screen whose pixels are laid out
// that way: {18, 52, 86} becomes 0x123456.
unsigned long PixelOf(Rgb colour) {
  return (static_cast<unsigned long>(colour.Red) << 16) |
         (static_cast<unsigned long>(colour.Green) << 8) | colour.Blue;
}

// Scales one channel to 0..255 whatever its width in the pixel. With mask 0xF800 the shift ends at
// 11 and max is 31, so a field holding 16 gives 16 * 255 / 31 = 131.
int ChannelValue(unsigned long pixel, unsigned long mask) {
  // Without a set bit in the mask the loop below would have nothing to stop at.
  if (mask == 0) {
    return 0;
  }
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) {
    ++shift;
  }
  const unsigned long max = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

bool Image::SavePng(const std::filesystem::path& path) const {
  if (Width <= 0 || Height <= 0) {
    return false;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(Pixels.size() * 3);
  for (const Rgb& pixel : Pixels) {
    bytes.insert(bytes.end(), {pixel.Red, pixel.Green, pixel.Blue});
  }
  // A directory that cannot be made is not reported here; the save below then fails and answers
  // false.
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  // The pixbuf borrows the bytes without copying or freeing them, so the vector must outlive it.
  // Rows are packed with no padding, hence a stride of Width * 3.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(bytes.data(), GDK_COLORSPACE_RGB, FALSE, 8, Width,
                                               Height, Width * 3, nullptr, nullptr);
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  if (error != nullptr) {
    g_error_free(error);
  }
  g_object_unref(pixbuf);
  return saved;
}

XSession::XSession(const std::string& display) : name_(display) {
  // Xlib keeps one error handler for the whole process, so this also covers the connections that
  // Backdrop and IconifyRequests open later.
  XSetErrorHandler(IgnoreXError);
  display_ = XOpenDisplay(display.c_str());
  if (display_ == nullptr) {
    throw std::runtime_error("cannot open X display " + display);
  }
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
    // The destructor does not run when the constructor throws, so the connection is closed here.
    XCloseDisplay(display_);
    throw std::runtime_error("X display " + display + " lacks the XTEST extension");
  }
}

XSession::~XSession() {
  XCloseDisplay(display_);
}

// Gives nothing when the window is gone, the property is missing or its type is not the one asked
// for. The length 4096 counts 32-bit units, so text beyond 16384 bytes is cut.
std::optional<std::string> XSession::TextProperty(XWindow window, const char* name,
                                                  const char* type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display_, name, False);
  const Atom wanted = XInternAtom(display_, type, False);
  if (XGetWindowProperty(display_, window, property, 0, 4096, False, wanted, &actual_type, &format,
                         &count, &left, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  if (actual_type == wanted && format == 8) {
    text.emplace(reinterpret_cast<const char*>(data), count);
  }
  XFree(data);
  return text;
}

std::optional<unsigned long> XSession::PidOf(XWindow window) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), 0, 1, False,
                         XA_CARDINAL, &actual_type, &format, &count, &left, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::optional<unsigned long> pid;
  if (actual_type == XA_CARDINAL && format == 32 && count == 1) {
    // Xlib hands over 32-bit format items as longs, which take eight bytes on 64-bit Linux, so the
    // data is read as unsigned long.
    pid = *reinterpret_cast<const unsigned long*>(data);
  }
  XFree(data);
  return pid;
}

// Stops at the first window with a process id on each branch, so a program's inner windows are not
// taken for top levels. Windows without one, such as frames, are searched further while depth is
// below kTopLevelDepth; a start at the root with depth 0 therefore examines three levels.
void XSession::CollectTopLevels(XWindow parent, int depth, std::vector<XWindow>& found) {
  Window root = 0;
  Window parent_of = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, parent, &root, &parent_of, &children, &count) == 0) {
    return;
  }
  for (unsigned int i = 0; i < count; ++i) {
    if (PidOf(children[i])) {
      found.push_back(children[i]);
    } else if (depth < kTopLevelDepth) {
      CollectTopLevels(children[i], depth + 1, found);
    }
  }
  if (children != nullptr) {
    XFree(children);
  }
}

std::optional<WindowState> XSession::Describe(XWindow window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, window, &attributes) == 0) {
    return std::nullopt;
  }
  WindowState state;
  state.Id = window;
  state.Viewable = attributes.map_state == IsViewable;
  state.OverrideRedirect = attributes.override_redirect != False;
  state.Width = attributes.width;
  state.Height = attributes.height;
  Window child = 0;
  // The attributes give a position relative to the parent, which may be a frame, so the window's
  // own origin is translated to root coordinates instead.
  if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &state.Left,
                             &state.Top, &child)) {
    return std::nullopt;
  }
  // The UTF-8 title wins over the older WM_NAME; a window with neither gets an empty title.
  state.Title = TextProperty(window, "_NET_WM_NAME", "UTF8_STRING")
                    .value_or(TextProperty(window, "WM_NAME", "STRING").value_or(""));
  return state;
}

std::vector<WindowState> XSession::WindowsOf(pid_t pid) {
  XSync(display_, False);
  std::vector<XWindow> candidates;
  CollectTopLevels(DefaultRootWindow(display_), 0, candidates);
  std::vector<WindowState> windows;
  for (const XWindow window : candidates) {
    // The candidates belong to any program. One destroyed since the walk has no process id any
    // more, and an empty optional equals no number, so it is skipped too.
    if (PidOf(window) != static_cast<unsigned long>(pid)) {
      continue;
    }
    if (auto state = Describe(window)) {
      windows.push_back(*state);
    }
  }
  return windows;
}

std::optional<WindowState> XSession::FindWindow(pid_t pid, const std::string& role) {
  for (const WindowState& window : WindowsOf(pid)) {
    // A window without a role never matches, not even an empty role.
    if (TextProperty(window.Id, "WM_WINDOW_ROLE", "STRING") == role) {
      return window;
    }
  }
  return std::nullopt;
}

// Unlike CollectTopLevels, this has no depth limit and goes on below a match, so nested windows of
// the program are found as well, each parent before its children. The starting window itself is
// not tested.
void XSession::CollectInside(XWindow parent, pid_t pid, std::vector<XWindow>& found) {
  Window root = 0;
  Window parent_of = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, parent, &root, &parent_of, &children, &count) == 0) {
    return;
  }
  for (unsigned int i = 0; i < count; ++i) {
    if (PidOf(children[i]) == static_cast<unsigned long>(pid)) {
      found.push_back(children[i]);
    }
    CollectInside(children[i], pid, found);
  }
  if (children != nullptr) {
    XFree(children);
  }
}

std::vector<WindowState> XSession::WindowsOfInside(pid_t pid, XWindow ancestor) {
  XSync(display_, False);
  std::vector<XWindow> found;
  CollectInside(ancestor, pid, found);
  std::vector<WindowState> windows;
  for (const XWindow window : found) {
    if (auto state = Describe(window)) {
      windows.push_back(*state);
    }
  }
  return windows;
}

bool XSession::SelectionOwned(const std::string& selection) {
  // Interning with False creates an unknown atom, so a selection nobody has named yet simply has
  // no owner.
  return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False)) != None;
}

// Asks the program to close the window itself, as a window manager would, rather than destroying
// it. The call returns once the server has the message; the window may still be there.
void XSession::RequestClose(XWindow window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

// Takes the root's direct children whether or not they carry a process id, so it also sees frames
// and windows that WindowsOf passes over. They come in stacking order, bottom first.
std::vector<WindowState> XSession::ShownTopLevels() {
  XSync(display_, False);
  std::vector<WindowState> shown;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
    return shown;
  }
  for (unsigned int i = 0; i < count; ++i) {
    if (auto state = Describe(children[i]); state && state->Viewable) {
      shown.push_back(*state);
    }
  }
  if (children != nullptr) {
    XFree(children);
  }
  return shown;
}

// The point is relative to the window's origin, and right and bottom edges lie outside: a
// rectangle at 0 of width 10 holds x = 9 but not 10. An empty shape or a failed request answers
// false.
bool XSession::ShapeContains(XWindow window, Shape shape, int x, int y) {
  int count = 0;
  int ordering = 0;
  XRectangle* rectangles = XShapeGetRectangles(
      display_, window, shape == Shape::Bounding ? ShapeBounding : ShapeInput, &count, &ordering);
  bool inside = false;
  for (int i = 0; i < count && !inside; ++i) {
    const XRectangle& r = rectangles[i];
    inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
  }
  if (rectangles != nullptr) {
    XFree(rectangles);
  }
  return inside;
}

void XSession::MoveWindow(XWindow window, int left, int top) {
  XMoveWindow(display_, window, left, top);
  XSync(display_, False);
}

void XSession::MovePointer(int x, int y) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XSync(display_, False);
}

void XSession::PressButton(int button) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
  XSync(display_, False);
}

void XSession::ReleaseButton(int button) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
  XSync(display_, False);
}

// Finds out by trying: the server refuses the grab while another client holds the pointer. A grab
// that succeeds is given back at once, so the check does not itself block input.
bool XSession::PointerFree() {
  const int grabbed = XGrabPointer(display_, DefaultRootWindow(display_), False, 0, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime);
  if (grabbed != GrabSuccess)
    return false;
  XUngrabPointer(display_, CurrentTime);
  XSync(display_, False);
  return true;
}

// Taking and releasing a grab on the root makes the server send leave and enter events to the
// window under the pointer, without moving it. If the grab is refused nothing happens, so callers
// repeat the call until they see its effect.
void XSession::CrossPointerAgain() {
  if (XGrabPointer(display_, DefaultRootWindow(display_), False, 0, GrabModeAsync, GrabModeAsync,
                   None, None, CurrentTime) == GrabSuccess) {
    XUngrabPointer(display_, CurrentTime);
  }
  XSync(display_, False);
}

void XSession::Click(int x, int y, int button) {
  MovePointer(x, y);
  PressButton(button);
  ReleaseButton(button);
}

void XSession::Drag(Point from, int dx, int dy) {
  MovePointer(from.X, from.Y);
  PressButton(1);
  for (int step = 1; step <= kDragSteps; ++step) {
    // Multiplying before dividing keeps the steps even in integers: with dx = 10 the offsets run
    // 1, 2, 3, 5, 6, 7, 8, 10, and the last is exactly dx.
    MovePointer(from.X + dx * step / kDragSteps, from.Y + dy * step / kDragSteps);
  }
  ReleaseButton(1);
}

// Does not sync, so PressKeys and Type can queue a whole sequence and sync once at its end.
void XSession::Key(unsigned long keysym, bool down) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code == 0) {
    throw std::runtime_error(std::string{"the keyboard has no key for "} + XKeysymToString(keysym));
  }
  XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
}

// Names are all looked up before the first press, so an unknown one throws with no key held down.
// Keys are released in reverse: Control_L and c give Control down, c down, c up, Control up.
void XSession::PressKeys(const std::vector<std::string>& keysyms) {
  std::vector<KeySym> keys;
  for (const std::string& name : keysyms) {
    const KeySym key = XStringToKeysym(name.c_str());
    if (key == NoSymbol) {
      throw std::runtime_error("no key is called " + name);
    }
    keys.push_back(key);
  }
  for (const KeySym key : keys) {
    Key(key, true);
  }
  for (std::size_t i = keys.size(); i-- > 0;) {
    Key(keys[i], false);
  }
  XSync(display_, False);
}

void XSession::Type(const std::string& text) {
  for (const char c : text) {
    // Printable ASCII characters are their own keysyms.
    const auto key = static_cast<KeySym>(static_cast<unsigned char>(c));
    const KeyCode code = XKeysymToKeycode(display_, key);
    // Shift is needed when the key's unshifted symbol differs from the character: on a usual
    // layout A sits on the key whose plain symbol is a. A character without a key leaves shifted
    // false, and Key throws before anything is pressed for it.
    const bool shifted = code != 0 && XkbKeycodeToKeysym(display_, code, 0, 0) != key;
    if (shifted) {
      Key(XK_Shift_L, true);
    }
    Key(key, true);
    Key(key, false);
    if (shifted) {
      Key(XK_Shift_L, false);
    }
  }
  XSync(display_, False);
}

// The area is cut to the screen, because XGetImage fails for a rectangle reaching beyond it. With
// left = -12 and width = 36 the image covers 0 to 24 and is 24 wide, so callers can tell from its
// size that part was missing. An area wholly outside gives an empty image.
Image XSession::Capture(int left, int top, int width, int height) {
  const int screen_width = DisplayWidth(display_, DefaultScreen(display_));
  const int screen_height = DisplayHeight(display_, DefaultScreen(display_));
  const int x0 = std::clamp(left, 0, screen_width);
  const int y0 = std::clamp(top, 0, screen_height);
  const int x1 = std::clamp(left + width, 0, screen_width);
  const int y1 = std::clamp(top + height, 0, screen_height);
  Image image;
  if (x1 <= x0 || y1 <= y0) {
    return image;
  }
  XImage* shot =
      XGetImage(display_, DefaultRootWindow(display_), x0, y0, static_cast<unsigned>(x1 - x0),
                static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
  if (shot == nullptr) {
    return image;
  }
  image.Width = x1 - x0;
  image.Height = y1 - y0;
  image.Pixels.reserve(static_cast<std::size_t>(image.Width) *
                       static_cast<std::size_t>(image.Height));
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      // The masks come from the image itself, so the conversion follows the screen's own pixel
      // layout.
      image.Pixels.push_back({static_cast<std::uint8_t>(ChannelValue(pixel, shot->red_mask)),
                              static_cast<std::uint8_t>(ChannelValue(pixel, shot->green_mask)),
                              static_cast<std::uint8_t>(ChannelValue(pixel, shot->blue_mask))});
    }
  }
  XDestroyImage(shot);
  return image;
}

Image XSession::CaptureScreen() {
  return Capture(0, 0, DisplayWidth(display_, DefaultScreen(display_)),
                 DisplayHeight(display_, DefaultScreen(display_)));
}

void XSession::PaintDesktop(Rgb colour) {
  const Window root = DefaultRootWindow(display_);
  XSetWindowBackground(display_, root, PixelOf(colour));
  // A new background shows only when an area is next cleared or exposed, so the root is cleared to
  // draw it now.
  XClearWindow(display_, root);
  XSync(display_, False);
}

// Covers the whole screen with a plain window that records the presses reaching it.
// Override-redirect keeps a window manager from framing or moving it.
Backdrop::Backdrop(const XSession& x, Rgb colour) {
  display_ = XOpenDisplay(x.name_.c_str());
  if (display_ == nullptr) {
    throw std::runtime_error("cannot open X display " + x.name_);
  }
  const int screen = DefaultScreen(display_);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = PixelOf(colour);
  attributes.event_mask = ButtonPressMask;
  window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0,
                          static_cast<unsigned>(DisplayWidth(display_, screen)),
                          static_cast<unsigned>(DisplayHeight(display_, screen)), 0, CopyFromParent,
                          InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapWindow(display_, window_);
  // A new window starts on top of its siblings; lowered, it receives only the clicks that no
  // window above it takes.
  XLowerWindow(display_, window_);
  XSync(display_, False);
}

Backdrop::~Backdrop() {
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

IconifyRequests::IconifyRequests(const XSession& x) {
  display_ = XOpenDisplay(x.name_.c_str());
  if (display_ == nullptr) {
    throw std::runtime_error("cannot open X display " + x.name_);
  }
  // Programs send their requests to the root window, for whoever manages the windows.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  // The selection must be in force before the constructor returns, or a request sent right after
  // it could be missed.
  XSync(display_, False);
}

IconifyRequests::~IconifyRequests() {
  XCloseDisplay(display_);
}

// Returns the requests gathered since construction, not just the new ones, and a window that asked
// twice appears twice. The sync first brings in the events the server has already sent, so the
// loop can empty the queue without blocking.
std::vector<XWindow> IconifyRequests::Windows() {
  XSync(display_, False);
  const Atom change_state = XInternAtom(display_, "WM_CHANGE_STATE", False);
  XEvent event;
  // Other notices of the root's children are of no interest here.
  while (XPending(display_) > 0) {
    XNextEvent(display_, &event);
    if (event.type == ClientMessage && event.xclient.message_type == change_state &&
        event.xclient.data.l[0] == IconicState) {
      windows_.push_back(event.xclient.window);
    }
  }
  return windows_;
}

std::vector<Point> Backdrop::Presses() {
  XSync(display_, False);
  XEvent event;
  // Takes waiting presses without blocking and adds them, in root coordinates, to those of earlier
  // calls, so the result grows over the Backdrop's life.
  while (XCheckWindowEvent(display_, window_, ButtonPressMask, &event)) {
    presses_.push_back({event.xbutton.x_root, event.xbutton.y_root});
  }
  return presses_;
}

}  // namespace tavrel::e2e
