// The tray icon's peer. Where a StatusNotifierWatcher is on the session bus (KDE Plasma, GNOME
// with the AppIndicator extension, most panels) the icon is a StatusNotifierItem over GDBus: the
// program's picture as pixmap data at every size the build made (for panels of 16 to 64 pixels at
// scale 1 and 2), the icon's name where the icon is installed, title, Activate as the click, and
// the menu exported with libdbusmenu. Otherwise, where an XEmbed tray manager holds the screen's
// tray selection, it is a GtkStatusIcon. With neither the icon is not available, and the forms do
// without it. Limits: no tooltip, attention or overlay icons; Scroll and SecondaryActivate do
// nothing.
#include <libdbusmenu-glib/server.h>
#include <libdbusmenu-gtk/parser.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gtk/GLibHandles.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkCompat.h"
#include "gtk/GtkPeers.h"
#include "gtk/GtkPictures.h"

namespace tavrel::gtk {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr int kBusTimeoutMs = 2000;

constexpr const char* kItemXml =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='WindowId' type='i' access='read'/>"
    "<property name='IconThemePath' type='s' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconPixmap' type='a(iiay)' access='read'/>"
    "<property name='OverlayIconName' type='s' access='read'/>"
    "<property name='OverlayIconPixmap' type='a(iiay)' access='read'/>"
    "<property name='AttentionIconName' type='s' access='read'/>"
    "<property name='AttentionIconPixmap' type='a(iiay)' access='read'/>"
    "<property name='AttentionMovieName' type='s' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<property name='Menu' type='o' access='read'/>"
    "<method name='ContextMenu'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='Activate'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='SecondaryActivate'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='Scroll'><arg name='delta' type='i' direction='in'/>"
    "<arg name='orientation' type='s' direction='in'/></method>"
    "<signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewAttentionIcon'/>"
    "<signal name='NewOverlayIcon'/><signal name='NewToolTip'/>"
    "<signal name='NewStatus'><arg name='status' type='s'/></signal>"
    "</interface></node>";

GDBusInterfaceInfo* ItemInterface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  return node ? node->interfaces[0] : nullptr;
}

// The session bus, or null where there is none. GLib keeps one shared connection; the program
// must outlive the bus going away, not end with it.
GDBusConnection* SessionBus() {
  ErrorHolder error;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.Out());
  if (!bus)
    return nullptr;
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  return bus;
}

bool NameHasOwner(GDBusConnection* bus, const char* name) {
  ErrorHolder error;
  const VariantPtr reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs,
      nullptr, error.Out()));
  gboolean owned = FALSE;
  if (reply)
    g_variant_get(reply.get(), "(b)", &owned);
  return owned;
}

// The name under which the program's icon is installed in the icon theme.
constexpr const char* kIconName = "tavrel";

// The pictures as StatusNotifierItem pixmaps want them: ARGB32 in network byte order, one per
// size, so the panel picks the size it shows instead of scaling one.
GVariant* IconPixmaps(const std::vector<GdkPixbuf*>& pictures) {
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  for (GdkPixbuf* picture : pictures) {
    const ObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(picture, FALSE, 0, 0, 0));
    const int width = gdk_pixbuf_get_width(rgba.get());
    const int height = gdk_pixbuf_get_height(rgba.get());
    const int stride = gdk_pixbuf_get_rowstride(rgba.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
    GVariantBuilder bytes;
    g_variant_builder_init(&bytes, G_VARIANT_TYPE("ay"));
    for (int y = 0; y < height; ++y) {
      const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        const guchar* p = row + static_cast<std::ptrdiff_t>(x) * 4;
        for (const guchar byte : {p[3], p[0], p[1], p[2]})
          g_variant_builder_add(&bytes, "y", byte);
      }
    }
    g_variant_builder_add(&pixmaps, "(iiay)", width, height, &bytes);
  }
  return g_variant_builder_end(&pixmaps);
}

// The tray icon at every size the build made, or the one picture where it made no set.
std::vector<GdkPixbuf*> TrayPictures(const std::string& resource) {
  std::vector<GdkPixbuf*> pictures = PictureSizes(resource);
  if (pictures.empty()) {
    if (GdkPixbuf* picture = LoadPicture(resource))
      pictures.push_back(picture);
  }
  return pictures;
}

// A panel looks an icon's name up in its own theme and shows nothing where it finds none, so the
// name goes out only where the icon is installed for the desktop to find.
bool IconInstalled() {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  return theme && gtk_icon_theme_has_icon(theme, kIconName);
}

class GtkTrayPeer final : public TrayPeer {
 public:
  explicit GtkTrayPeer(TTrayIcon& tray) : tray_(tray) {}

  ~GtkTrayPeer() override {
    if (click_idle_)
      g_source_remove(click_idle_);
    if (fallback_idle_)
      g_source_remove(fallback_idle_);
    StopItem();
    if (menu_server_)
      g_object_unref(menu_server_);
    if (bus_)
      g_object_unref(bus_);
    if (status_icon_) {
      g_signal_handlers_disconnect_by_data(status_icon_, this);
      StatusIconSetVisible(status_icon_, false);
      g_object_unref(status_icon_);
    }
  }

  GtkTrayPeer(const GtkTrayPeer&) = delete;
  GtkTrayPeer& operator=(const GtkTrayPeer&) = delete;

  [[nodiscard]] bool Available() const override { return WatcherPresent() || XEmbedTrayPresent(); }

  void SyncVisible() override {
    // A loss of the tray noticed before this change no longer counts.
    ++shown_generation_;
    if (!tray_.Visible()) {
      StopItem();
      if (status_icon_)
        StatusIconSetVisible(status_icon_, false);
      return;
    }
    if (WatcherPresent() && StartItem())
      return;
    if (XEmbedTrayPresent())
      StatusIconSetVisible(StatusIcon(), true);
  }

 private:
  bool WatcherPresent() const {
    if (!bus_ || g_dbus_connection_is_closed(bus_)) {
      // What was exported went with the old connection.
      if (bus_) {
        g_object_unref(bus_);
        item_registration_ = 0;
        item_name_.clear();
        if (menu_server_) {
          g_object_unref(menu_server_);
          menu_server_ = nullptr;
        }
      }
      bus_ = SessionBus();
    }
    return bus_ && NameHasOwner(bus_, kWatcherName);
  }

  // Exports the item under a name of its own and tells the watcher; the watcher forgets the
  // item when the name goes.
  bool StartItem() {
    if (item_registration_)
      return true;
    GDBusInterfaceInfo* info = ItemInterface();
    if (!info)
      return false;
    static const GDBusInterfaceVTable vtable{OnItemMethod, OnItemProperty, nullptr, {}};
    ErrorHolder error;
    item_registration_ = g_dbus_connection_register_object(bus_, kItemPath, info, &vtable, this,
                                                           nullptr, error.Out());
    if (!item_registration_)
      return false;
    static int serial = 0;
    item_name_ =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    VariantPtr owned(g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", item_name_.c_str(), 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr));
    guint32 answer = 0;
    if (owned)
      g_variant_get(owned.get(), "(u)", &answer);
    if (answer != 1 /* primary owner */) {
      item_name_.clear();
      StopItem();
      return false;
    }
    ExportMenu();
    RegisterWithWatcher();
    watcher_watch_ =
        g_bus_watch_name_on_connection(bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       OnWatcherAppeared, OnWatcherVanished, this, nullptr);
    return true;
  }

  void RegisterWithWatcher() {
    g_dbus_connection_call(bus_, kWatcherName, kWatcherPath, kWatcherName,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", item_name_.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr,
                           nullptr);
  }

  // A panel that restarts brings a new watcher, which must hear of the item again.
  static void OnWatcherAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
    auto* self = static_cast<GtkTrayPeer*>(data);
    if (!self->watcher_owner_.empty() && self->watcher_owner_ != owner)
      self->RegisterWithWatcher();
    self->watcher_owner_ = owner;
  }

  // With the panel gone, the hidden window would have no way back: the icon moves to an XEmbed
  // tray if there is one, or the window comes back as a click on the icon brings it.
  static void OnWatcherVanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<GtkTrayPeer*>(data);
    if (self->fallback_idle_)
      return;
    self->fallback_generation_ = self->shown_generation_;
    self->fallback_idle_ = g_idle_add(
        [](gpointer pending) -> gboolean {
          auto* peer = static_cast<GtkTrayPeer*>(pending);
          peer->fallback_idle_ = 0;
          Guarded([&] {
            if (!peer->tray_.Visible() || !peer->item_registration_ ||
                peer->fallback_generation_ != peer->shown_generation_)
              return;
            peer->StopItem();
            if (XEmbedTrayPresent()) {
              StatusIconSetVisible(peer->StatusIcon(), true);
            } else {
              peer->tray_.Click();
            }
          });
          return G_SOURCE_REMOVE;
        },
        self);
  }

  void StopItem() {
    if (watcher_watch_) {
      g_bus_unwatch_name(watcher_watch_);
      watcher_watch_ = 0;
    }
    watcher_owner_.clear();
    if (!bus_)
      return;
    if (!item_name_.empty()) {
      g_dbus_connection_call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "ReleaseName",
                             g_variant_new("(s)", item_name_.c_str()), nullptr,
                             G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr, nullptr);
      item_name_.clear();
    }
    if (item_registration_) {
      g_dbus_connection_unregister_object(bus_, item_registration_);
      item_registration_ = 0;
    }
  }

  // The tray menu goes over the bus as it stands; the library follows later changes of its
  // items' captions and visibility.
  void ExportMenu() {
    if (menu_server_ || !tray_.PopupMenu)
      return;
    GtkWidget* menu = MenuWidget(*tray_.PopupMenu);
    if (!menu)
      return;
    menu_server_ = dbusmenu_server_new(kMenuPath);
    if (const ObjectPtr<DbusmenuMenuitem> root{dbusmenu_gtk_parse_menu_structure(menu)})
      dbusmenu_server_set_root(menu_server_, root.get());
  }

  GtkStatusIcon* StatusIcon() {
    if (status_icon_)
      return status_icon_;
    if (GdkPixbuf* picture = LoadPicture(tray_.Icon.Resource)) {
      status_icon_ = StatusIconNew(picture);
    } else {
      status_icon_ = StatusIconNewFromIconName("application-x-executable");
    }
    StatusIconSetTitle(status_icon_, g_get_application_name());
    g_signal_connect(status_icon_, "activate", G_CALLBACK(OnStatusIconActivate), this);
    g_signal_connect(status_icon_, "popup-menu", G_CALLBACK(OnStatusIconMenu), this);
    g_signal_connect(status_icon_, "notify::embedded", G_CALLBACK(OnEmbeddedChanged), this);
    return status_icon_;
  }

  // The click runs once the bus call that brought it has been answered: it hides the icon,
  // which takes the item off the bus.
  void ClickLater() {
    if (click_idle_)
      return;
    click_idle_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkTrayPeer*>(data);
          self->click_idle_ = 0;
          Guarded([&] { self->tray_.Click(); });
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void PopupMenuAt(int x, int y) {
    if (tray_.PopupMenu)
      tray_.PopupMenu->Popup(x, y);
  }

  static void OnItemMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<GtkTrayPeer*>(data);
    const std::string name = method;
    if (name == "Activate") {
      self->ClickLater();
    } else if (name == "ContextMenu") {
      gint x = 0;
      gint y = 0;
      g_variant_get(parameters, "(ii)", &x, &y);
      Guarded([&] { self->PopupMenuAt(x, y); });
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* OnItemProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar* property, GError** error, gpointer data) {
    auto* self = static_cast<GtkTrayPeer*>(data);
    const std::string name = property;
    if (name == "Category")
      return g_variant_new_string("ApplicationStatus");
    if (name == "Id")
      return g_variant_new_string("tavrel");
    if (name == "Title")
      return g_variant_new_string("Tavrel");
    if (name == "Status")
      return g_variant_new_string("Active");
    if (name == "WindowId")
      return g_variant_new_int32(0);
    if (name == "IconPixmap")
      return IconPixmaps(TrayPictures(self->tray_.Icon.Resource));
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
      return IconPixmaps({});
    if (name == "IconName")
      return g_variant_new_string(IconInstalled() ? kIconName : "");
    if (name == "IconThemePath" || name == "OverlayIconName" || name == "AttentionIconName" ||
        name == "AttentionMovieName")
      return g_variant_new_string("");
    if (name == "ToolTip")
      return g_variant_new("(s@a(iiay)ss)", "", IconPixmaps({}), "", "");
    if (name == "ItemIsMenu")
      return g_variant_new_boolean(FALSE);
    if (name == "Menu")
      return g_variant_new_object_path(kMenuPath);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
  }

  // An XEmbed tray that goes away takes the icon with it: the item goes to a watcher if one is
  // there now, or the window comes back.
  static void OnEmbeddedChanged(GtkStatusIcon* icon, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkTrayPeer*>(data);
    if (StatusIconIsEmbedded(icon)) {
      self->was_embedded_ = true;
      return;
    }
    // Hiding the icon on purpose takes it out of the tray too.
    if (!self->was_embedded_ || self->fallback_idle_ || !self->tray_.Visible())
      return;
    self->was_embedded_ = false;
    self->fallback_generation_ = self->shown_generation_;
    self->fallback_idle_ = g_idle_add(
        [](gpointer pending) -> gboolean {
          auto* peer = static_cast<GtkTrayPeer*>(pending);
          peer->fallback_idle_ = 0;
          Guarded([&] {
            if (!peer->tray_.Visible() || peer->fallback_generation_ != peer->shown_generation_ ||
                StatusIconIsEmbedded(peer->status_icon_))
              return;
            StatusIconSetVisible(peer->status_icon_, false);
            if (!(peer->WatcherPresent() && peer->StartItem()))
              peer->tray_.Click();
          });
          return G_SOURCE_REMOVE;
        },
        self);
  }

  static void OnStatusIconActivate(GtkStatusIcon*, gpointer data) {
    auto* self = static_cast<GtkTrayPeer*>(data);
    Guarded([&] { self->tray_.Click(); });
  }

  // The menu opens beside the icon, never under the pointer, so the release of the press that
  // opened it cannot choose an entry.
  static void OnStatusIconMenu(GtkStatusIcon* icon, guint, guint, gpointer data) {
    auto* self = static_cast<GtkTrayPeer*>(data);
    Guarded([&] {
      GtkWidget* menu = self->tray_.PopupMenu ? MenuWidget(*self->tray_.PopupMenu) : nullptr;
      GdkRectangle area{};
      if (!menu || !StatusIconArea(icon, &area)) {
        gint x = 0;
        gint y = 0;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
        self->PopupMenuAt(x, y);
        return;
      }
      PopupMenuAtScreenArea(GTK_MENU(menu), area, GDK_GRAVITY_SOUTH_WEST);
    });
  }

  TTrayIcon& tray_;
  mutable GDBusConnection* bus_ = nullptr;  // the shared session bus, reconnected after a loss
  mutable guint item_registration_ = 0;
  mutable std::string item_name_;
  mutable DbusmenuServer* menu_server_ = nullptr;
  GtkStatusIcon* status_icon_ = nullptr;
  guint click_idle_ = 0;
  guint watcher_watch_ = 0;
  std::string watcher_owner_;  // the watcher told of the item, once seen
  guint fallback_idle_ = 0;
  bool was_embedded_ = false;
  unsigned shown_generation_ = 0;     // counts the icon's shows and hides
  unsigned fallback_generation_ = 0;  // the count when a loss of the tray was noticed
};

}  // namespace

std::unique_ptr<TrayPeer> MakeTrayPeer(TTrayIcon& tray) {
  return std::make_unique<GtkTrayPeer>(tray);
}

}  // namespace tavrel::gtk
