/*
 * Wraps GTK's deprecated calls thinly and talks to Xlib directly for tray ownership, window shapes
 * and opaque regions. The tray and region code first looks up the GDK display or window, and does
 * nothing or reports nothing where it is not X11. The tray check and the tray watch use the same
 * selection atom; the watch has XFixes report changes of its owner and reads the reports in a GDK
 * event filter. The region functions need a realized window and turn a cairo region into the form
 * X takes.
 */
#include "gtk/GtkCompat.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <string>
#include <utility>
#include <vector>

#include "gtk/GLibHandles.h"

namespace tavrel::gtk {

// Deprecation warnings are off only up to the matching end mark, so the rest of the code still
// gets them.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

void SetFocusChain(GtkContainer* container, GList* widgets) {
  gtk_container_set_focus_chain(container, widgets);
}

GtkStatusIcon* StatusIconNew(GdkPixbuf* picture) {
  return gtk_status_icon_new_from_pixbuf(picture);
}

GtkStatusIcon* StatusIconNewFromIconName(const char* name) {
  return gtk_status_icon_new_from_icon_name(name);
}

void StatusIconSetTitle(GtkStatusIcon* icon, const char* title) {
  gtk_status_icon_set_title(icon, title);
}

void StatusIconSetVisible(GtkStatusIcon* icon, bool visible) {
  gtk_status_icon_set_visible(icon, visible ? TRUE : FALSE);
}

bool StatusIconIsEmbedded(GtkStatusIcon* icon) {
  return gtk_status_icon_is_embedded(icon) != FALSE;
}

bool StatusIconArea(GtkStatusIcon* icon, GdkRectangle* area) {
  return gtk_status_icon_get_geometry(icon, nullptr, area, nullptr) != FALSE;
}

// Goes from the icon's X window id to GDK's window, to the widget GTK keeps in that window's user
// data, to its child. The result is borrowed: no reference is added.
GtkImage* StatusIconImage(GtkStatusIcon* icon) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display))
    return nullptr;
  const guint32 plug_id = gtk_status_icon_get_x11_window_id(icon);
  GdkWindow* plug_window = plug_id ? gdk_x11_window_lookup_for_display(display, plug_id) : nullptr;
  if (!plug_window)
    return nullptr;
  gpointer plug = nullptr;
  gdk_window_get_user_data(plug_window, &plug);
  if (!plug || !GTK_IS_BIN(plug))
    return nullptr;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(plug));
  return child && GTK_IS_IMAGE(child) ? GTK_IMAGE(child) : nullptr;
}

G_GNUC_END_IGNORE_DEPRECATIONS

namespace {

// The X display GDK runs on; null where it is not X11.
Display* XDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

Atom TraySelection(Display* xdisplay) {
  // Screen 0 gives _NET_SYSTEM_TRAY_S0. With False the atom is created if it does not exist yet.
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(xdisplay));
  return XInternAtom(xdisplay, selection.c_str(), False);
}

}  // namespace

bool XEmbedTrayPresent() {
  Display* xdisplay = XDisplay();
  return xdisplay && XGetSelectionOwner(xdisplay, TraySelection(xdisplay)) != None;
}

XEmbedTrayWatch::XEmbedTrayWatch(std::function<void()> gone) : gone_(std::move(gone)) {
  Display* xdisplay = XDisplay();
  int error_base = 0;
  int major = 5;
  int minor = 0;
  // XFixes needs its version agreed before other requests. An early return leaves selection_ at 0,
  // which tells the destructor that no filter was added.
  if (!xdisplay || !XFixesQueryExtension(xdisplay, &event_base_, &error_base) ||
      !XFixesQueryVersion(xdisplay, &major, &minor))
    return;
  selection_ = TraySelection(xdisplay);
  // An owner can go by giving the selection up, by its window being destroyed or by its connection
  // closing; each has its own mask.
  XFixesSelectSelectionInput(xdisplay, DefaultRootWindow(xdisplay), selection_,
                             XFixesSetSelectionOwnerNotifyMask |
                                 XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  gdk_window_add_filter(nullptr, Filter, this);
}

XEmbedTrayWatch::~XEmbedTrayWatch() {
  if (!selection_)
    return;
  // Function and data must match those of the add call, or GDK would go on calling Filter with a
  // dead pointer.
  gdk_window_remove_filter(nullptr, Filter, this);
  if (Display* xdisplay = XDisplay())
    XFixesSelectSelectionInput(xdisplay, DefaultRootWindow(xdisplay), selection_, 0);
}

GdkFilterReturn XEmbedTrayWatch::Filter(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* self = static_cast<XEmbedTrayWatch*>(data);
  const auto* event = static_cast<const XEvent*>(native);
  if (event->type != self->event_base_ + XFixesSelectionNotify)
    return GDK_FILTER_CONTINUE;
  const auto* change = reinterpret_cast<const XFixesSelectionNotifyEvent*>(event);
  // When another tray takes over, the event names the new owner's window, so gone_ does not run.
  if (change->selection == self->selection_ && change->owner == None)
    self->gone_();
  return GDK_FILTER_CONTINUE;
}

void PopupMenuAtScreenArea(GtkMenu* menu, const GdkRectangle& area, GdkGravity gravity) {
  const EventPtr trigger(gtk_get_current_event());
  // Gravity picks the corner of the area: for an area at 100,40 of 24 by 24,
  // GDK_GRAVITY_SOUTH_WEST puts the menu's top-left corner at 100,64.
  gtk_menu_popup_at_rect(menu, gdk_get_default_root_window(), &area, gravity,
                         GDK_GRAVITY_NORTH_WEST, trigger.get());
}

namespace {

// The X window of a realized top-level window on an X11 display; None otherwise.
Window TopLevelXid(GtkWidget* window, Display** xdisplay) {
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window))
    return None;
  *xdisplay = GDK_WINDOW_XDISPLAY(gdk_window);
  return GDK_WINDOW_XID(gdk_window);
}

std::vector<XRectangle> XRectangles(const cairo_region_t* region) {
  std::vector<XRectangle> rects;
  const int count = cairo_region_num_rectangles(region);
  rects.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    // XRectangle has 16-bit fields, so positions must fit -32768 to 32767 and sizes 65535.
    rects.push_back({static_cast<short>(r.x), static_cast<short>(r.y),
                     static_cast<unsigned short>(r.width), static_cast<unsigned short>(r.height)});
  }
  return rects;
}

}  // namespace

void SetWindowShape(GtkWidget* window, const cairo_region_t* pixels) {
  Display* xdisplay = nullptr;
  const Window xid = TopLevelXid(window, &xdisplay);
  if (xid == None)
    return;
  std::vector<XRectangle> rects = XRectangles(pixels);
  for (const int kind : {ShapeBounding, ShapeInput}) {
    // ShapeSet replaces the old shape; an empty region leaves a window that neither shows nor
    // takes the pointer.
    XShapeCombineRectangles(xdisplay, xid, kind, 0, 0, rects.data(), static_cast<int>(rects.size()),
                            ShapeSet, YXBanded);
  }
}

void SetOpaqueRegion(GtkWidget* window, const cairo_region_t* pixels) {
  Display* xdisplay = nullptr;
  const Window xid = TopLevelXid(window, &xdisplay);
  if (xid == None)
    return;
  std::vector<unsigned long> data;  // Xlib's format 32 is an array of long
  const int count = cairo_region_num_rectangles(pixels);
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(pixels, i, &r);
    for (const int value : {r.x, r.y, r.width, r.height})
      data.push_back(static_cast<unsigned long>(value));
  }
  const Atom property = XInternAtom(xdisplay, "_NET_WM_OPAQUE_REGION", False);
  // The length counts items, not bytes: two rectangles give 8.
  XChangeProperty(xdisplay, xid, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
}

}  // namespace tavrel::gtk
