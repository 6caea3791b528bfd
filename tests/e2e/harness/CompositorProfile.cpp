/*
 * Gives the tests their own Xlib view of a desktop with a compositor: it paints the root window,
 * writes picom's settings, and reads window properties and shapes back as plain vectors. Each
 * reading function opens a connection, copies what it needs and closes it on return, so the
 * results outlive the connection. DesktopPicture instead holds its connection for its whole life,
 * because the X server frees a client's pixmaps when that client disconnects. Opaque regions and
 * icons both come through CardinalProperty, which gathers a property of any length before the
 * caller splits it.
 */
#include "harness/CompositorProfile.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace tavrel::e2e {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const noexcept { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

DisplayPtr Open(const std::string& name) {
  DisplayPtr display{XOpenDisplay(name.c_str())};
  if (!display) {
    throw std::runtime_error("cannot open X display " + name);
  }
  return display;
}

// A property's 32-bit values, as Xlib hands them out (one long each); nothing without one.
std::optional<std::vector<long>> CardinalProperty(Display* display, Window window,
                                                  const char* name) {
  // XInternAtom with False creates an unknown name, so a property nobody has set takes the same
  // path as one missing from this window: the type comes back as None.
  const Atom property = XInternAtom(display, name, False);
  std::vector<long> values;
  long offset = 0;
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // Offset and length count 32-bit units, so one request brings up to 4 MiB and the offset can
    // grow by the count of values read. The loop asks again until no bytes are left.
    if (XGetWindowProperty(display, window, property, offset, 1L << 20, False, XA_CARDINAL, &type,
                           &format, &count, &left, &data) != Success) {
      return std::nullopt;
    }
    // A missing property or one of another type ends here with nothing. A property that exists but
    // is empty passes on and returns an empty vector, so callers can tell the two apart.
    if (type != XA_CARDINAL || format != 32) {
      if (data) {
        XFree(data);
      }
      return values.empty() ? std::nullopt : std::optional{values};
    }
    const auto* longs = reinterpret_cast<const long*>(data);
    values.insert(values.end(), longs, longs + count);
    XFree(data);
    offset += static_cast<long>(count);
    if (left == 0) {
      return values;
    }
  }
}

constexpr const char* kPicomSampleSettings = "/usr/share/doc/picom/examples/picom.sample.conf";

}  // namespace

void WritePicomSampleSettings(const std::filesystem::path& path) {
  std::ifstream sample{kPicomSampleSettings};
  if (!sample) {
    throw std::runtime_error(std::string{"no "} + kPicomSampleSettings + ": install picom");
  }
  std::ofstream settings{path};
  std::string line;
  while (std::getline(sample, line)) {
    // Matches only at the start of a line, so a commented-out setting stays as it is. The whole
    // matching line is replaced.
    settings << (line.rfind("vsync = true", 0) == 0 ? "vsync = false;" : line) << "\n";
  }
  if (!settings) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

DesktopPicture::DesktopPicture(const std::string& display, Rgb colour) {
  display_ = Open(display).release();
  const int screen = DefaultScreen(display_);
  const Window root = RootWindow(display_, screen);
  pixmap_ =
      XCreatePixmap(display_, root, 64, 64, static_cast<unsigned>(DefaultDepth(display_, screen)));
  XGCValues values{};
  // Packs the colour as 0xRRGGBB, so red 1, green 2, blue 3 gives 0x010203. This relies on a
  // true-colour screen with eight bits a channel and red on top.
  values.foreground = (static_cast<unsigned long>(colour.Red) << 16) |
                      (static_cast<unsigned long>(colour.Green) << 8) | colour.Blue;
  GC gc = XCreateGC(display_, pixmap_, GCForeground, &values);
  XFillRectangle(display_, pixmap_, gc, 0, 0, 64, 64);
  XFreeGC(display_, gc);
  // The server repeats the 64 x 64 tile over the root. Setting a background repaints nothing by
  // itself; the clear makes it show.
  XSetWindowBackgroundPixmap(display_, root, pixmap_);
  XClearWindow(display_, root);
  // Xlib takes format 32 data as an array of long, whatever the size of long, so the id is widened
  // first.
  const auto id = static_cast<long>(pixmap_);
  for (const char* name : {"_XROOTPMAP_ID", "_XSETROOT_ID"}) {
    XChangeProperty(display_, root, XInternAtom(display_, name, False), XA_PIXMAP, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
  }
  // Waits until the server has handled the requests, so other clients see the picture once the
  // constructor returns.
  XSync(display_, False);
}

DesktopPicture::~DesktopPicture() {
  const Window root = DefaultRootWindow(display_);
  // The properties go before the pixmap, so that they never name a freed one.
  for (const char* name : {"_XROOTPMAP_ID", "_XSETROOT_ID"}) {
    XDeleteProperty(display_, root, XInternAtom(display_, name, False));
  }
  XFreePixmap(display_, pixmap_);
  XCloseDisplay(display_);
}

bool AnyContains(const std::vector<Box>& boxes, int x, int y) {
  for (const Box& box : boxes) {
    if (box.Contains(x, y)) {
      return true;
    }
  }
  return false;
}

std::optional<std::vector<Box>> OpaqueRegion(const std::string& display, XWindow window) {
  const DisplayPtr x = Open(display);
  const auto values = CardinalProperty(x.get(), window, "_NET_WM_OPAQUE_REGION");
  if (!values) {
    return std::nullopt;
  }
  std::vector<Box> boxes;
  // Four values make one box. Ten values give boxes at 0 and 4; at 8 the test 11 < 10 fails and
  // the two left over are dropped.
  for (std::size_t i = 0; i + 3 < values->size(); i += 4) {
    boxes.push_back({static_cast<int>((*values)[i]), static_cast<int>((*values)[i + 1]),
                     static_cast<int>((*values)[i + 2]), static_cast<int>((*values)[i + 3])});
  }
  return boxes;
}

std::vector<std::pair<int, int>> WindowIconSizes(const std::string& display, XWindow window) {
  const DisplayPtr x = Open(display);
  const auto values = CardinalProperty(x.get(), window, "_NET_WM_ICON");
  std::vector<std::pair<int, int>> sizes;
  if (!values) {
    return sizes;
  }
  // Width, height, then width x height pixels, for each picture.
  std::size_t at = 0;
  while (at + 2 <= values->size()) {
    const auto width = static_cast<std::size_t>((*values)[at]);
    const auto height = static_cast<std::size_t>((*values)[at + 1]);
    sizes.emplace_back(static_cast<int>(width), static_cast<int>(height));
    // Steps over the pixels to the next header: a 16 x 16 picture at 0 puts the next one at 2 +
    // 256 = 258.
    at += 2 + width * height;
  }
  return sizes;
}

std::vector<Box> ShapeBoxes(const std::string& display, XWindow window, XSession::Shape shape) {
  const DisplayPtr x = Open(display);
  int count = 0;
  int ordering = 0;
  XRectangle* rects = XShapeGetRectangles(
      x.get(), window, shape == XSession::Shape::Input ? ShapeInput : ShapeBounding, &count,
      &ordering);
  std::vector<Box> boxes;
  for (int i = 0; i < count; ++i) {
    boxes.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  }
  if (rects) {
    XFree(rects);
  }
  return boxes;
}

}  // namespace tavrel::e2e
