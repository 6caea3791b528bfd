#include "gtk/GtkServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <utility>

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

// The engine's caches of responses, in memory and on disk, and the caches pages keep of them (the
// Cache API's, the application cache). What pages store for themselves stays: cookies, local and
// session storage, databases, service workers and what sites asked to be reached by HTTPS only.
constexpr auto kCaches = static_cast<WebKitWebsiteDataTypes>(
    WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE |
    WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE | WEBKIT_WEBSITE_DATA_DOM_CACHE);

// A removal the engine has not answered in this time is taken as failed, so the window is not
// left busy for good; its late answer is then of no interest.
constexpr guint kCacheRemovalLimitSeconds = 30;
// The engine stores a response in its disk cache a moment after the load; what was still on its
// way when the cache was cleaned is cleaned again once it has landed.
constexpr guint kLateStoreSeconds = 4;

}  // namespace

// One removal at a time: a request while one runs waits for it and hears its outcome.
struct GtkServices::CacheCleaning {
  unsigned Run = 0;  // numbers the removals, so a late answer finds its own
  bool Running = false;
  bool FollowUp = false;  // the run cleans what landed after the one asked for
  SourceId Limit;
  SourceId LateStore;
  std::vector<std::function<void(bool)>> Waiting;

  struct Answer {
    std::weak_ptr<CacheCleaning> Cleaning;
    unsigned Run;
  };

  static void Start(const std::shared_ptr<CacheCleaning>& self, bool follow_up) {
    self->LateStore.Clear();
    self->Running = true;
    self->FollowUp = follow_up;
    const unsigned run = ++self->Run;
    webkit_website_data_manager_clear(
        webkit_web_context_get_website_data_manager(SharedWebContext()), kCaches, 0, nullptr,
        OnCleared, new Answer{self, run});
    self->Limit = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, kCacheRemovalLimitSeconds, OnLimit,
                                             new Answer{self, run}, DeleteAnswer);
  }

  static void DeleteAnswer(gpointer data) { delete static_cast<Answer*>(data); }

  static void OnCleared(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    ErrorHolder error;
    const bool cleared = webkit_website_data_manager_clear_finish(
                             WEBKIT_WEBSITE_DATA_MANAGER(source), result, error.Out()) != FALSE;
    if (!cleared) {
      std::fprintf(stderr, "tavrel: the browser cache was not cleaned: %s\n",
                   error ? error.Get()->message : "no reason given");
    }
    if (auto self = answer->Cleaning.lock(); self && self->Running && self->Run == answer->Run)
      Finish(self, cleared);
  }

  static gboolean OnLimit(gpointer data) {
    const auto* answer = static_cast<const Answer*>(data);
    if (auto self = answer->Cleaning.lock(); self && self->Running && self->Run == answer->Run) {
      self->Limit.Forget();
      std::fprintf(stderr, "tavrel: the browser cache was not cleaned within %u s\n",
                   kCacheRemovalLimitSeconds);
      Finish(self, false);
    }
    return G_SOURCE_REMOVE;
  }

  static void Finish(const std::shared_ptr<CacheCleaning>& self, bool cleared) {
    self->Running = false;
    self->Limit.Clear();
    if (!self->FollowUp)
      CleanLateStores(self);
    for (auto& done : std::exchange(self->Waiting, {}))
      Guarded([&] { done(cleared); });
  }

  // Cleans once more, a little later, for no one.
  static void CleanLateStores(const std::shared_ptr<CacheCleaning>& self) {
    self->LateStore = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, kLateStoreSeconds,
        [](gpointer data) -> gboolean {
          if (auto cleaning = static_cast<std::weak_ptr<CacheCleaning>*>(data)->lock()) {
            cleaning->LateStore.Forget();
            if (!cleaning->Running)
              Start(cleaning, true);
          }
          return G_SOURCE_REMOVE;
        },
        new std::weak_ptr<CacheCleaning>(self),
        [](gpointer data) { delete static_cast<std::weak_ptr<CacheCleaning>*>(data); });
  }
};

GtkServices::GtkServices(LinkSource links)
    : links_(std::move(links)), cleaning_(std::make_shared<CacheCleaning>()) {}

GtkServices::~GtkServices() {
  // Even while a callback of theirs still holds the cleaning.
  cleaning_->Limit.Clear();
  cleaning_->LateStore.Clear();
}

void GtkServices::DeleteBrowserCache(std::function<void(bool removed)> done) {
  if (done)
    cleaning_->Waiting.push_back(std::move(done));
  if (!cleaning_->Running)
    CacheCleaning::Start(cleaning_, false);
}

}  // namespace tavrel::gtk
