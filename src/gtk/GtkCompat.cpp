#include "gtk/GtkCompat.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <string>

namespace tavrel::gtk {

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

G_GNUC_END_IGNORE_DEPRECATIONS

bool XEmbedTrayPresent() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display))
    return false;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(xdisplay));
  const Atom atom = XInternAtom(xdisplay, selection.c_str(), False);
  return XGetSelectionOwner(xdisplay, atom) != None;
}

void PopupMenuAtScreenArea(GtkMenu* menu, const GdkRectangle& area, GdkGravity gravity) {
  GdkEvent* trigger = gtk_get_current_event();
  gtk_menu_popup_at_rect(menu, gdk_get_default_root_window(), &area, gravity,
                         GDK_GRAVITY_NORTH_WEST, trigger);
  if (trigger)
    gdk_event_free(trigger);
}

}  // namespace tavrel::gtk
