#include "gtk/GtkServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <gtk/gtk.h>

#include "gtk/GLibHandles.h"
#include "gtk/GtkBrowser.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkDesktopEntry.h"
#include "gtk/GtkShortcutIcon.h"
#include "gtk/GtkToolkit.h"

namespace tavrel::gtk {

namespace {

GdkMonitor* PrimaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return nullptr;
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display))
    return primary;
  return gdk_display_get_monitor(display, 0);
}

TRect ToRect(const GdkRectangle& rect) {
  return {rect.x, rect.y, rect.width, rect.height};
}

std::string Joined(const gchar* folder, const char* name) {
  const OwnedString path{g_build_filename(folder, name, nullptr)};
  return path.get();
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::uint32_t GtkServices::GetTickCount() {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(g_get_monotonic_time() / 1000));
}

TRect GtkServices::WorkArea() {
  GdkMonitor* monitor = PrimaryMonitor();
  if (!monitor)
    return {};
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return ToRect(area);
}

TRect GtkServices::ScreenRect() {
  GdkMonitor* monitor = PrimaryMonitor();
  if (!monitor)
    return {};
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  return ToRect(area);
}

TMonitorArea GtkServices::MonitorOf(WindowHandle window) {
  GdkDisplay* display = gdk_display_get_default();
  GtkWidget* widget = window ? ToWidget(window) : nullptr;
  GdkWindow* shown = GTK_IS_WIDGET(widget) ? gtk_widget_get_window(widget) : nullptr;
  GdkMonitor* monitor =
      display && shown ? gdk_display_get_monitor_at_window(display, shown) : PrimaryMonitor();
  if (!monitor)
    return {ScreenRect(), WorkArea()};
  GdkRectangle area;
  GdkRectangle work;
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  return {ToRect(area), ToRect(work)};
}

std::int16_t GtkServices::GetKeyState(int virtual_key) {
  return KeyDown(virtual_key) ? std::int16_t{-128} : std::int16_t{0};
}

bool GtkServices::IsChild(WindowHandle parent, WindowHandle child) {
  if (!parent || !child || parent == child)
    return false;
  GtkWidget* parent_widget = ToWidget(parent);
  GtkWidget* child_widget = ToWidget(child);
  if (!GTK_IS_WIDGET(parent_widget) || !GTK_IS_WIDGET(child_widget))
    return false;
  return gtk_widget_is_ancestor(child_widget, parent_widget) != FALSE;
}

void GtkServices::ShellExecute(WindowHandle, const std::string& verb, const std::string& file) {
  if (!verb.empty() && g_ascii_strcasecmp(verb.c_str(), "open") != 0)
    return;
  std::string uri = file;
  if (g_path_is_absolute(file.c_str())) {
    const OwnedString converted{g_filename_to_uri(file.c_str(), nullptr, nullptr)};
    if (!converted)
      return;
    uri = converted.get();
  }
  // Finding and starting the handler may take a while; the click returns at once. A failure has
  // no one to tell but a developer.
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        ErrorHolder error;
        if (!g_app_info_launch_default_for_uri_finish(result, error.Out()))
          g_debug("no handler opened the address: %s", error ? error.Get()->message : "");
      },
      nullptr);
}

std::uint8_t GtkServices::Netbios(TNcb& ncb) {
  if (ncb.ncb_command == NCBENUM || !listed_) {
    adapters_ = ListAdapters(links_());
    listed_ = true;
  }
  return RunAdapterCommand(ncb, adapters_);
}

std::string GtkServices::ProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
    return {};
  return {path, static_cast<std::size_t>(length)};
}

std::optional<std::string> GtkServices::SpecialFolderPath(TSpecialFolder folder) {
  switch (folder) {
    case TSpecialFolder::Desktop:
    case TSpecialFolder::DesktopDirectory: {
      const gchar* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
      if (!desktop)
        return std::nullopt;
      return std::string(desktop);
    }
    case TSpecialFolder::Programs:
      return Joined(g_get_user_data_dir(), "applications");
    case TSpecialFolder::Startup:
      return Joined(g_get_user_config_dir(), "autostart");
  }
  return std::nullopt;
}

bool GtkServices::FileExists(const std::string& path) {
  struct stat info;
  // A dangling link counts: nothing is ever written through it.
  return lstat(path.c_str(), &info) == 0;
}

bool GtkServices::SaveShortcut(const TShortcut& shortcut, const std::string& path) {
  const std::string text = FormatDesktopEntry(shortcut, ShortcutIcon(shortcut));
  // A desktop only launches an entry that is executable; an existing file, or a link in its
  // place, is never touched.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
  if (fd < 0)
    return false;
  const bool written = WriteAll(fd, text);
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    unlink(path.c_str());
    return false;
  }
  return true;
}

namespace {
constexpr guint kCacheRemovalLimitSeconds = 30;
// The engine stores a response in its disk cache a moment after the load; what was still on
// its way when the cache was cleaned is cleaned again once it has landed.
constexpr guint kLateStoreSeconds = 4;
guint g_late_store_cleaning = 0;

WebKitWebsiteDataManager* DataManager() {
  return webkit_web_context_get_website_data_manager(SharedWebContext());
}

constexpr auto kAllButCookies =
    static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_ALL & ~WEBKIT_WEBSITE_DATA_COOKIES);
}  // namespace

void GtkServices::DeleteBrowserCache() {
  // The caller's next navigation must not be served from what is being removed: wait here,
  // turning the main loop the engine answers on, until the removal is done (or plainly stuck).
  struct Wait {
    GMainLoop* Loop = g_main_loop_new(nullptr, FALSE);
    bool Done = false;
  };
  auto* wait = new Wait;
  webkit_website_data_manager_clear(
      DataManager(), kAllButCookies, 0, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* w = static_cast<Wait*>(data);
        webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                 nullptr);
        w->Done = true;
        if (g_main_loop_is_running(w->Loop))
          g_main_loop_quit(w->Loop);
      },
      wait);
  const guint limit = g_timeout_add_seconds(
      kCacheRemovalLimitSeconds,
      [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      wait->Loop);
  if (!wait->Done)
    g_main_loop_run(wait->Loop);
  if (wait->Done) {
    g_source_remove(limit);
    g_main_loop_unref(wait->Loop);
    delete wait;
  }
  // Past the limit the removal still holds wait; it is left to it rather than freed under it.
  if (g_late_store_cleaning)
    g_source_remove(g_late_store_cleaning);
  g_late_store_cleaning = g_timeout_add_seconds(
      kLateStoreSeconds,
      [](gpointer) -> gboolean {
        g_late_store_cleaning = 0;
        webkit_website_data_manager_clear(DataManager(), kAllButCookies, 0, nullptr, nullptr,
                                          nullptr);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace tavrel::gtk
