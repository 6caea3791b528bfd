// The tray icon as a StatusNotifierItem over GDBus: the program's picture as pixmap data at
// every size the build made (for panels of 16 to 64 pixels at scale 1 and 2), the icon's name
// where the icon is installed, title, Activate as the click, and the menu exported with
// libdbusmenu. Limits: no tooltip, attention or overlay icons; Scroll and SecondaryActivate do
// nothing.
#include "gtk/GtkTrayItem.h"

#include <libdbusmenu-gtk/parser.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtk/GtkCommon.h"
#include "gtk/GtkPeers.h"
#include "gtk/GtkPictures.h"

namespace tavrel::gtk {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemNamePrefix = "org.kde.StatusNotifierItem-";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kBusInterface = "org.freedesktop.DBus";
// How long a bus call may go unanswered before the item counts as not on the bus.
constexpr int kBusTimeoutMs = 2000;
// RequestName's flag and answer (DBUS_NAME_FLAG_DO_NOT_QUEUE,
// DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER): the item's name is its own or it is nothing.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

// What the panel shows of the item besides its picture.
constexpr const char* kItemId = "tavrel";
constexpr const char* kItemTitle = "Tavrel";
constexpr const char* kItemCategory = "ApplicationStatus";
constexpr const char* kItemStatus = "Active";
// The name under which the program's icon is installed in the icon theme.
constexpr const char* kIconName = "tavrel";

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

bool Cancelled(const ErrorHolder& error) {
  return g_error_matches(error.Get(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(TTrayIcon& tray, std::function<void()> lost)
    : tray_(tray), lost_(std::move(lost)) {
  Connect();
}

StatusNotifierItem::~StatusNotifierItem() {
  if (connecting_)
    g_cancellable_cancel(connecting_.get());
  g_clear_handle_id(&click_idle_, g_source_remove);
  Stop();
  if (watcher_watch_)
    g_bus_unwatch_name(watcher_watch_);
  if (bus_)
    g_signal_handlers_disconnect_by_data(bus_.get(), this);
}

// The session bus is reached without waiting; until it answers there is no watcher. A program
// without a session bus does without the item.
void StatusNotifierItem::Connect() {
  connecting_.reset(g_cancellable_new());
  g_bus_get(G_BUS_TYPE_SESSION, connecting_.get(), OnBusReady, this);
}

void StatusNotifierItem::OnBusReady(GObject*, GAsyncResult* result, gpointer data) {
  ErrorHolder error;
  ObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, error.Out()));
  if (Cancelled(error))
    return;
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->connecting_.reset();
  // GLib keeps one shared connection, which may be the one just lost.
  if (!bus || g_dbus_connection_is_closed(bus.get()))
    return;
  // The program must outlive the bus going away, not end with it.
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  self->bus_ = std::move(bus);
  g_signal_connect(self->bus_.get(), "closed", G_CALLBACK(OnBusClosed), self);
  self->WatchWatcher();
}

void StatusNotifierItem::WatchWatcher() {
  watcher_watch_ =
      g_bus_watch_name_on_connection(bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     OnWatcherAppeared, OnWatcherVanished, this, nullptr);
}

// What was exported went with the old connection; the item is lost and the bus is reached anew.
void StatusNotifierItem::OnBusClosed(GDBusConnection*, gboolean, GError*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const bool started = self->registration_ != 0;
  self->ForgetBus();
  if (started)
    self->Lose();
  self->Connect();
}

void StatusNotifierItem::ForgetBus() {
  Stop();
  if (watcher_watch_) {
    g_bus_unwatch_name(watcher_watch_);
    watcher_watch_ = 0;
  }
  watcher_present_ = false;
  watcher_owner_.clear();
  menu_server_.reset();
  if (bus_) {
    g_signal_handlers_disconnect_by_data(bus_.get(), this);
    bus_.reset();
  }
}

// Exports the item under a name of its own; once the bus grants the name the watcher is told,
// and the watcher forgets the item when the name goes.
bool StatusNotifierItem::Start() {
  if (registration_)
    return true;
  if (!bus_) {
    // A bus lost earlier may be back by now, for the next time.
    if (!connecting_)
      Connect();
    return false;
  }
  GDBusInterfaceInfo* info = ItemInterface();
  if (!info)
    return false;
  static const GDBusInterfaceVTable vtable{OnMethod, OnProperty, nullptr, {}};
  ErrorHolder error;
  registration_ = g_dbus_connection_register_object(bus_.get(), kItemPath, info, &vtable, this,
                                                    nullptr, error.Out());
  if (!registration_)
    return false;
  static int serial = 0;
  item_name_ = kItemNamePrefix + std::to_string(getpid()) + "-" + std::to_string(++serial);
  requesting_.reset(g_cancellable_new());
  g_dbus_connection_call(bus_.get(), kBusName, kBusPath, kBusInterface, "RequestName",
                         g_variant_new("(su)", item_name_.c_str(), kDoNotQueue),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs,
                         requesting_.get(), OnNameRequested, this);
  return true;
}

void StatusNotifierItem::OnNameRequested(GObject* source, GAsyncResult* result, gpointer data) {
  ErrorHolder error;
  const VariantPtr reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.Out()));
  if (Cancelled(error))
    return;
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->requesting_.reset();
  guint32 answer = 0;
  if (reply)
    g_variant_get(reply.get(), "(u)", &answer);
  if (answer != kPrimaryOwner) {
    self->Stop();
    self->Lose();
    return;
  }
  self->named_ = true;
  self->ExportMenu();
  if (self->watcher_present_)
    self->RegisterWithWatcher();
}

void StatusNotifierItem::RegisterWithWatcher() {
  registered_with_ = watcher_owner_;
  g_dbus_connection_call(bus_.get(), kWatcherName, kWatcherPath, kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", item_name_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr, nullptr);
}

// A panel that restarts brings a new watcher, which must hear of the item again.
void StatusNotifierItem::OnWatcherAppeared(GDBusConnection*, const gchar*, const gchar* owner,
                                           gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->watcher_present_ = true;
  self->watcher_owner_ = owner;
  if (self->named_ && self->registered_with_ != self->watcher_owner_)
    self->RegisterWithWatcher();
}

// With the panel gone the item shows nowhere.
void StatusNotifierItem::OnWatcherVanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->watcher_present_ = false;
  self->watcher_owner_.clear();
  if (!self->registration_)
    return;
  self->Stop();
  self->Lose();
}

void StatusNotifierItem::Lose() {
  Guarded([&] { lost_(); });
}

// The name goes back after any request still on its way, so the bus never keeps it.
void StatusNotifierItem::Stop() {
  if (requesting_) {
    g_cancellable_cancel(requesting_.get());
    requesting_.reset();
  }
  named_ = false;
  registered_with_.clear();
  if (!bus_)
    return;
  if (!item_name_.empty()) {
    g_dbus_connection_call(bus_.get(), kBusName, kBusPath, kBusInterface, "ReleaseName",
                           g_variant_new("(s)", item_name_.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr, nullptr);
    item_name_.clear();
  }
  if (registration_) {
    g_dbus_connection_unregister_object(bus_.get(), registration_);
    registration_ = 0;
  }
}

// The tray menu goes over the bus as it stands; the library follows later changes of its
// items' captions and visibility.
void StatusNotifierItem::ExportMenu() {
  if (menu_server_ || !tray_.PopupMenu)
    return;
  GtkWidget* menu = MenuWidget(*tray_.PopupMenu);
  if (!menu)
    return;
  menu_server_.reset(dbusmenu_server_new(kMenuPath));
  if (const ObjectPtr<DbusmenuMenuitem> root{dbusmenu_gtk_parse_menu_structure(menu)})
    dbusmenu_server_set_root(menu_server_.get(), root.get());
}

void StatusNotifierItem::OnMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar* method, GVariant* parameters,
                                  GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string name = method;
  if (name == "Activate") {
    // The click runs once the call that brought it has been answered: it hides the icon, which
    // takes the item off the bus.
    if (!self->click_idle_) {
      self->click_idle_ = g_idle_add(
          [](gpointer pending) -> gboolean {
            auto* item = static_cast<StatusNotifierItem*>(pending);
            item->click_idle_ = 0;
            Guarded([&] { item->tray_.Click(); });
            return G_SOURCE_REMOVE;
          },
          self);
    }
  } else if (name == "ContextMenu") {
    gint x = 0;
    gint y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    Guarded([&] {
      if (self->tray_.PopupMenu)
        self->tray_.PopupMenu->Popup(x, y);
    });
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* StatusNotifierItem::OnProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar* property, GError** error, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string name = property;
  if (name == "Category")
    return g_variant_new_string(kItemCategory);
  if (name == "Id")
    return g_variant_new_string(kItemId);
  if (name == "Title")
    return g_variant_new_string(kItemTitle);
  if (name == "Status")
    return g_variant_new_string(kItemStatus);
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

}  // namespace tavrel::gtk
