// The tray icon in an XEmbed tray: a GtkStatusIcon with the program's picture; a click brings
// the window back and the right button opens the tray menu beside the icon. The picture fits the
// socket the tray gives, in the screen's pixels, at any scale factor. Limits: no tooltip.
#include "gtk/GtkTrayXEmbed.h"

#include <utility>
#include <vector>

#include "gtk/GtkCommon.h"
#include "gtk/GtkCompat.h"
#include "gtk/GtkPeers.h"
#include "gtk/GtkPictures.h"
#include "platform/TrayIconSize.h"

namespace tavrel::gtk {

namespace {

// The desktop's generic program icon, where the program's own picture is missing.
constexpr const char* kFallbackIconName = "application-x-executable";

}  // namespace

XEmbedIcon::XEmbedIcon(TTrayIcon& tray, std::function<void()> lost)
    : tray_(tray), lost_(std::move(lost)) {}

XEmbedIcon::~XEmbedIcon() {
  if (status_icon_) {
    g_signal_handlers_disconnect_by_data(status_icon_.get(), this);
    StatusIconSetVisible(status_icon_.get(), false);
  }
}

void XEmbedIcon::Show() {
  if (!tray_watch_)
    tray_watch_ = std::make_unique<XEmbedTrayWatch>([this] { TrayGone(); });
  shown_ = true;
  StatusIconSetVisible(Icon(), true);
}

void XEmbedIcon::Hide() {
  shown_ = false;
  if (status_icon_)
    StatusIconSetVisible(status_icon_.get(), false);
}

bool XEmbedIcon::Embedded() const {
  return status_icon_ && StatusIconIsEmbedded(status_icon_.get());
}

GtkStatusIcon* XEmbedIcon::Icon() {
  if (status_icon_)
    return status_icon_.get();
  if (GdkPixbuf* picture = LoadPicture(tray_.Icon.Resource)) {
    status_icon_.reset(StatusIconNew(picture));
  } else {
    status_icon_.reset(StatusIconNewFromIconName(kFallbackIconName));
  }
  GtkStatusIcon* icon = status_icon_.get();
  StatusIconSetTitle(icon, g_get_application_name());
  g_signal_connect(icon, "activate", G_CALLBACK(OnActivate), this);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(OnMenu), this);
  g_signal_connect(icon, "notify::embedded", G_CALLBACK(OnEmbeddedChanged), this);
  g_signal_connect(icon, "size-changed", G_CALLBACK(OnSizeChanged), this);
  return icon;
}

// GtkStatusIcon would draw the picture itself, at one pixel a unit and at the theme size nearest
// the tray's: a program scaled by two in trayer's 22-pixel socket sees 11 units and draws 16, which
// is 32 pixels, enlarged and cut to the socket's middle. Here the rendering the build made for the
// socket's pixels is drawn pixel for pixel instead.
bool XEmbedIcon::FitToTray(GtkStatusIcon* icon, int size) {
  const std::vector<GdkPixbuf*>& renderings = PictureSizes(tray_.Icon.Resource);
  GtkImage* image = renderings.empty() ? nullptr : StatusIconImage(icon);
  if (!image)
    return false;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(image));
  const int pixels = TrayIconPixels(tray_.Icon.Width, size, scale);
  std::vector<int> sides;
  sides.reserve(renderings.size());
  for (GdkPixbuf* rendering : renderings)
    sides.push_back(gdk_pixbuf_get_width(rendering));
  GdkPixbuf* rendering = renderings[RenderingFor(sides, pixels).value_or(0)];
  const ObjectPtr<GdkPixbuf> picture(
      gdk_pixbuf_get_width(rendering) == pixels
          ? GDK_PIXBUF(g_object_ref(rendering))
          : gdk_pixbuf_scale_simple(rendering, pixels, pixels, GDK_INTERP_HYPER));
  if (!picture)
    return false;
  cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(
      picture.get(), scale, gtk_widget_get_window(GTK_WIDGET(image)));
  gtk_image_set_from_surface(image, surface);
  cairo_surface_destroy(surface);
  return true;
}

void XEmbedIcon::OnEmbeddedChanged(GtkStatusIcon* icon, GParamSpec*, gpointer data) {
  auto* self = static_cast<XEmbedIcon*>(data);
  if (StatusIconIsEmbedded(icon)) {
    self->was_embedded_ = true;
    return;
  }
  if (self->was_embedded_)
    self->TrayGone();
}

// Heard from the icon's window, from the tray's selection, or both. Hiding the icon on purpose
// takes it out of the tray too, which is no loss.
void XEmbedIcon::TrayGone() {
  if (!shown_ || !tray_.Visible())
    return;
  was_embedded_ = false;
  Guarded([&] { lost_(); });
}

gboolean XEmbedIcon::OnSizeChanged(GtkStatusIcon* icon, gint size, gpointer data) {
  auto* self = static_cast<XEmbedIcon*>(data);
  bool fitted = false;
  Guarded([&] { fitted = self->FitToTray(icon, size); });
  return fitted ? TRUE : FALSE;
}

void XEmbedIcon::OnActivate(GtkStatusIcon*, gpointer data) {
  auto* self = static_cast<XEmbedIcon*>(data);
  Guarded([&] { self->tray_.Click(); });
}

// The menu opens beside the icon, never under the pointer, so the release of the press that
// opened it cannot choose an entry.
void XEmbedIcon::OnMenu(GtkStatusIcon* icon, guint, guint, gpointer data) {
  auto* self = static_cast<XEmbedIcon*>(data);
  Guarded([&] {
    GtkWidget* menu = self->tray_.PopupMenu ? MenuWidget(*self->tray_.PopupMenu) : nullptr;
    GdkRectangle area{};
    if (!menu || !StatusIconArea(icon, &area)) {
      gint x = 0;
      gint y = 0;
      GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
      gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
      if (self->tray_.PopupMenu)
        self->tray_.PopupMenu->Popup(x, y);
      return;
    }
    PopupMenuAtScreenArea(GTK_MENU(menu), area, GDK_GRAVITY_SOUTH_WEST);
  });
}

}  // namespace tavrel::gtk
