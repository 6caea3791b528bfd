// Every call the backend makes that GTK 3 deprecates or that works on X11 only, each with why it
// is still needed. The program always runs on X11 (Xwayland in a Wayland session), so the X11-only
// calls hold wherever it runs; the deprecated ones have no replacement in GTK 3.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace tavrel::gtk {

// Deprecated (3.4): GTK 3 has no other way to make Tab follow the order the form describes its
// controls in rather than their places on the canvas.
void SetFocusChain(GtkContainer* container, GList* widgets);

// Deprecated (3.14): GtkStatusIcon is the only XEmbed tray icon GTK has, and older panels and
// trayer know no other kind. The caller owns the icon.
[[nodiscard]] GtkStatusIcon* StatusIconNew(GdkPixbuf* picture);
[[nodiscard]] GtkStatusIcon* StatusIconNewFromIconName(const char* name);
void StatusIconSetTitle(GtkStatusIcon* icon, const char* title);
void StatusIconSetVisible(GtkStatusIcon* icon, bool visible);
[[nodiscard]] bool StatusIconIsEmbedded(GtkStatusIcon* icon);
// The icon's place on the screen; false when the tray does not tell.
[[nodiscard]] bool StatusIconArea(GtkStatusIcon* icon, GdkRectangle* area);
// The image the icon shows in an XEmbed tray (the one child of its plug window); null where it
// is not found. GtkStatusIcon draws its picture at one pixel a unit and rounds the tray's size up
// to a theme size, so on a scaled screen only this image can show a picture pixel for pixel.
[[nodiscard]] GtkImage* StatusIconImage(GtkStatusIcon* icon);

// X11 only: XEmbed tray managers announce themselves by owning the screen's tray selection, and
// GDK does not report owners from other programs.
[[nodiscard]] bool XEmbedTrayPresent();

// X11 only: GtkStatusIcon hears that its tray ended only from its window's trip back out of the
// tray, which tells nothing when the tray ends before the program has seen the window go in. The
// screen's tray selection tells in any case: gone runs each time the selection is left without an
// owner, for as long as the watch lives.
class XEmbedTrayWatch {
 public:
  explicit XEmbedTrayWatch(std::function<void()> gone);
  ~XEmbedTrayWatch();
  XEmbedTrayWatch(const XEmbedTrayWatch&) = delete;
  XEmbedTrayWatch& operator=(const XEmbedTrayWatch&) = delete;

 private:
  static GdkFilterReturn Filter(GdkXEvent* native, GdkEvent* event, gpointer data);

  std::function<void()> gone_;
  unsigned long selection_ = 0;  // the selection's atom; 0 when nothing is watched
  int event_base_ = 0;
};

// X11 only: a menu at a screen point is placed against the root window, which only X11 has. With
// gravity the corner of the area the menu's top-left corner goes to.
void PopupMenuAtScreenArea(GtkMenu* menu, const GdkRectangle& area, GdkGravity gravity);

// X11 only: a top-level window's shape, for what it shows and for what takes the pointer, in the
// screen's pixels. GDK takes shapes in its own units, which a scale factor of 2 makes two pixels
// wide, too coarse for the edge of a picture drawn at that scale.
void SetWindowShape(GtkWidget* window, const cairo_region_t* pixels);

// X11 only: the part of a top-level window that is opaque (_NET_WM_OPAQUE_REGION), in the
// screen's pixels, for the same reason; compositors draw nothing under it and may shade only
// around it.
void SetOpaqueRegion(GtkWidget* window, const cairo_region_t* pixels);

}  // namespace tavrel::gtk
