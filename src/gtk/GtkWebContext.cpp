#include "gtk/GtkWebContext.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "gtk/GLibHandles.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkLaunchScript.h"
#include "gtk/GtkStores.h"
#include "platform/Controls.h"
#include "platform/GameProcessStart.h"
#include "platform/ProcessTable.h"

namespace tavrel::gtk {

namespace {

// What the engine runs to confine its web processes: Debian's WebKitGTK names these paths.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";

// A trial run of bubblewrap with the namespaces the engine asks of it, started as early as the
// program can so that it runs while GTK and the engine come up. Null when it cannot be started.
ObjectPtr<GSubprocess> g_confinement_trial;
std::string g_confinement_trial_error;
// The engine has been asked to confine the web processes.
bool g_confinement_asked = false;

void StartConfinementTrial() {
  const gchar* argv[] = {
      kBubblewrap, "--unshare-all", "--die-with-parent", "--new-session", "--ro-bind", "/", "/",
      "true",      nullptr};
  ErrorHolder error;
  g_confinement_trial.reset(
      g_subprocess_newv(argv,
                        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                      G_SUBPROCESS_FLAGS_STDERR_PIPE),
                        error.Out()));
  if (!g_confinement_trial)
    g_confinement_trial_error = error ? error.Get()->message : "it does not start";
}

// Whether bubblewrap can make the namespaces the engine asks of it; why not, when it cannot. The
// engine gives up on a web process it cannot start, which leaves the windows black, so this is
// tried once, cheaply, before the engine is asked to confine anything.
bool ConfinementWorks(std::string& why) {
  if (!g_file_test(kDbusProxy, G_FILE_TEST_IS_EXECUTABLE)) {
    why = std::string{kDbusProxy} + " is missing";
    return false;
  }
  StartSandboxCheck();
  const ObjectPtr<GSubprocess> trial = std::move(g_confinement_trial);
  if (!trial) {
    why = g_confinement_trial_error;
    return false;
  }
  gchar* error_output = nullptr;
  ErrorHolder error;
  const bool ran = g_subprocess_communicate_utf8(trial.get(), nullptr, nullptr, nullptr,
                                                 &error_output, error.Out());
  const OwnedString said{error_output};
  if (!ran) {
    why = error ? error.Get()->message : "it does not answer";
    return false;
  }
  if (!g_subprocess_get_successful(trial.get())) {
    std::string text = said && *said.get() ? said.get() : "it fails";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
      text.pop_back();
    why = std::string{kBubblewrap} + ": " + text;
    return false;
  }
  return true;
}

// The web processes run in bubblewrap's namespaces under a system call filter, seeing of the
// player's home only the client's data and cache folders. Where the system cannot confine them,
// the program still works, and says so once.
void ConfineWebProcesses(WebKitWebContext* context, const gchar* data, const gchar* cache) {
  std::string why;
  if (!ConfinementWorks(why)) {
    std::fprintf(stderr,
                 "tavrel: web pages run without the sandbox, since bubblewrap cannot confine "
                 "them here (%s)\n",
                 why.c_str());
    return;
  }
  for (const gchar* folder : {data, cache}) {
    // The sandbox can only hold a folder that exists.
    g_mkdir_with_parents(folder, 0700);
    webkit_web_context_add_path_to_sandbox(context, folder, FALSE);
  }
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  g_confinement_asked = true;
}

// Asked to, the engine still starts its web processes outside bubblewrap in some places (inside
// Snap, or Flatpak without flatpak-spawn), and says nothing. Seen in the process table once the
// first has started, and told as when bubblewrap fails. Off the start's path: at idle.
gboolean TellWhetherWebProcessesRunUnconfined(gpointer) {
  Guarded([] {
    if (HasUnconfinedWebProcess(ReadProcessTable("/proc"), getpid())) {
      std::fprintf(stderr,
                   "tavrel: web pages run without the sandbox, since the engine started them "
                   "outside bubblewrap (as it does inside Snap, and in Flatpak without "
                   "flatpak-spawn)\n");
    }
  });
  return G_SOURCE_REMOVE;
}

}  // namespace

WebKitWebContext* SharedWebContext() {
  static WebKitWebContext* const context = [] {
    const OwnedString data{g_build_filename(g_get_user_data_dir(), "tavrel", nullptr)};
    const OwnedString cache{g_build_filename(g_get_user_cache_dir(), "tavrel", nullptr)};
    // Before the engine opens them: it never mends a store it cannot read.
    SetAsideDamagedStores(data.get(), cache.get());
    const ObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.get(), "base-cache-directory", cache.get(), nullptr));
    WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager.get());
    ConfineWebProcesses(made, data.get(), cache.get());
    const OwnedString cookies{g_build_filename(data.get(), "cookies.sqlite", nullptr)};
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(made),
                                                 cookies.get(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return made;
  }();
  return context;
}

namespace {

// The views of each group are made on this one's web process: the warm-up view while its process
// lives, else the group's anchor.
GtkWidget* g_process_anchor[3] = {};
GtkWidget* g_warm_view = nullptr;
// An event of the warm-up view's first page has been told, with no browser yet to hear it.
bool g_warm_told = false;

GtkWidget*& Anchor(WebProcessGroup group) {
  return g_process_anchor[static_cast<int>(group)];
}

void OnWarmEvent() {
  g_warm_told = true;
}

gboolean OnWarmDecision(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer) {
  OnWarmEvent();
  return FALSE;
}

gboolean OnWarmLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) {
  OnWarmEvent();
  return FALSE;
}

void OnWarmLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer) {
  OnWarmEvent();
}

// The handlers the warm-up view has until the launcher's browser takes it.
void DisconnectWarmHandlers(GtkWidget* view);

// The warm-up view's process died: later views start a process of their own again.
void OnWarmProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) {
  if (Anchor(WebProcessGroup::Launcher) == g_warm_view)
    Anchor(WebProcessGroup::Launcher) = nullptr;
  DisconnectWarmHandlers(g_warm_view);
  g_idle_add(
      [](gpointer view) -> gboolean {
        g_object_unref(view);
        return G_SOURCE_REMOVE;
      },
      std::exchange(g_warm_view, nullptr));
}

void DisconnectWarmHandlers(GtkWidget* view) {
  for (const auto handler :
       {reinterpret_cast<gpointer>(OnWarmProcessTerminated),
        reinterpret_cast<gpointer>(OnWarmDecision), reinterpret_cast<gpointer>(OnWarmLoadFailed),
        reinterpret_cast<gpointer>(OnWarmLoadChanged)}) {
    g_signal_handlers_disconnect_by_func(view, handler, nullptr);
  }
}

}  // namespace

void PrepareView(GtkWidget* view, bool launchers) {
  // A related view would share the other's settings. The login page is a plain page: drawn
  // without the GPU it is painted without first starting a GL context, which is most of the
  // wait for the first picture, and costs less memory. The game page keeps the default.
  const ObjectPtr<WebKitSettings> settings(webkit_settings_new());
  if (launchers) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  webkit_web_view_set_settings(WEBKIT_WEB_VIEW(view), settings.get());
  InstallLaunchScript(WEBKIT_WEB_VIEW(view));
}

void StartSandboxCheck() {
  if (!g_confinement_trial && g_confinement_trial_error.empty())
    StartConfinementTrial();
}

void WarmUpWebProcess() {
  if (Anchor(WebProcessGroup::Launcher))
    return;
  g_warm_view = webkit_web_view_new_with_context(SharedWebContext());
  g_object_ref_sink(g_warm_view);
  PrepareView(g_warm_view, true);
  Anchor(WebProcessGroup::Launcher) = g_warm_view;
  g_warm_told = false;
  g_signal_connect(g_warm_view, "web-process-terminated", G_CALLBACK(OnWarmProcessTerminated),
                   nullptr);
  g_signal_connect(g_warm_view, "decide-policy", G_CALLBACK(OnWarmDecision), nullptr);
  g_signal_connect(g_warm_view, "load-changed", G_CALLBACK(OnWarmLoadChanged), nullptr);
  g_signal_connect(g_warm_view, "load-failed", G_CALLBACK(OnWarmLoadFailed), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(g_warm_view), kBlankPage);
  // The load has started the view's web process.
  if (g_confinement_asked)
    g_idle_add_full(G_PRIORITY_LOW, TellWhetherWebProcessesRunUnconfined, nullptr, nullptr);
}

GtkWidget* TakeLauncherView(bool& blank_untold) {
  blank_untold = false;
  if (!g_warm_view)
    return nullptr;
  DisconnectWarmHandlers(g_warm_view);
  blank_untold = !g_warm_told;
  // It stays the launcher's anchor, as any view that started the group's process.
  return std::exchange(g_warm_view, nullptr);
}

GtkWidget* NewViewInProcessGroup(WebProcessGroup group) {
  GtkWidget*& anchor = Anchor(group);
  if (anchor)
    return webkit_web_view_new_with_related_view(WEBKIT_WEB_VIEW(anchor));
  // A view related to none starts a web process of its own at its first load.
  GtkWidget* view = webkit_web_view_new_with_context(SharedWebContext());
  anchor = view;
  return view;
}

namespace {
GameProcessStart g_game_start;
std::function<void()> g_game_starter;
bool g_game_loading = false;
std::function<void()> g_game_loaded;
std::function<void()> g_game_arrived;
}  // namespace

void SetGameProcessStarter(std::function<void()> start) {
  g_game_starter = std::move(start);
}

void GameProcessStarted() {
  g_game_start.Started();
}

void SetGameLoading(bool loading) {
  if (std::exchange(g_game_loading, loading) && !loading && g_game_loaded)
    g_game_loaded();
}

bool GameLoading() {
  return g_game_loading;
}

void SetGameLoadedHandler(std::function<void()> loaded) {
  g_game_loaded = std::move(loaded);
}

void GamePageArrived() {
  if (g_game_arrived)
    g_game_arrived();
}

void SetGamePageArrivedHandler(std::function<void()> arrived) {
  g_game_arrived = std::move(arrived);
}

void WebProcessKilled(bool launchers, WebKitWebProcessTerminationReason reason) {
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                        ? "it used more memory than the engine allows"
                        : "it crashed or was killed";
  // The address stays out: a game's may carry the player's session.
  std::fprintf(stderr, "tavrel: the %s's web process ended (%s)\n",
               launchers ? "launcher" : "game window", why);
  g_game_start.ProcessKilled();
}

namespace {

// Its second frame's callback runs once its first picture has been put together, and the title
// tells the program. The text and colours have the compositor make its usual shaders.
constexpr std::string_view kDrawingWarmUpDone = "drawn";
std::string DrawingWarmUpPage() {
  return "<!DOCTYPE html><html><body style='background:#204060;color:#fff'><p>Tavrel</p><script>"
         "requestAnimationFrame(() => requestAnimationFrame(() => { document.title = '" +
         std::string{kDrawingWarmUpDone} + "'; }));</script></body></html>";
}
// Let go of in any case after this long: a page that is not drawn warms nothing.
constexpr guint kDrawingWarmUpMilliseconds = 10000;

// The offscreen window holding the warm-up page's view, and its timeout.
GtkWidget* g_drawing_warm_window = nullptr;
guint g_drawing_warm_timeout = 0;

gboolean EndDrawingWarmUp(gpointer) {
  if (g_drawing_warm_timeout)
    g_source_remove(std::exchange(g_drawing_warm_timeout, 0U));
  if (g_drawing_warm_window)
    gtk_widget_destroy(std::exchange(g_drawing_warm_window, nullptr));
  return G_SOURCE_REMOVE;
}

// The view is not taken down in the middle of its own signal.
void EndDrawingWarmUpSoon() {
  g_idle_add(EndDrawingWarmUp, nullptr);
}

}  // namespace

void WarmUpGameDrawing() {
  // Only on the game page's process, never as the one that starts a process of its own.
  if (g_drawing_warm_window || !Anchor(WebProcessGroup::Game))
    return;
  GtkWidget* view = NewViewInProcessGroup(WebProcessGroup::Game);
  // An offscreen window is mapped for GTK and the engine, so the page is drawn, but it is no
  // window on the screen: no window manager, taskbar or player ever sees it.
  g_drawing_warm_window = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(g_drawing_warm_window), 64, 64);
  gtk_container_add(GTK_CONTAINER(g_drawing_warm_window), view);
  g_signal_connect(view, "notify::title",
                   G_CALLBACK(+[](WebKitWebView* drawn, GParamSpec*, gpointer) {
                     const gchar* title = webkit_web_view_get_title(drawn);
                     if (title && std::string_view{title} == kDrawingWarmUpDone)
                       EndDrawingWarmUpSoon();
                   }),
                   nullptr);
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) {
                     EndDrawingWarmUpSoon();
                   }),
                   nullptr);
  g_drawing_warm_timeout = g_timeout_add(
      kDrawingWarmUpMilliseconds,
      [](gpointer) -> gboolean {
        g_drawing_warm_timeout = 0;
        return EndDrawingWarmUp(nullptr);
      },
      nullptr);
  gtk_widget_show_all(g_drawing_warm_window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), DrawingWarmUpPage().c_str(), nullptr);
}

void PlayerInputAtLogin() {
  if (g_game_starter && g_game_start.PlayerInput())
    g_game_starter();
}

namespace {
constexpr const char* kLauncherProcessKey = "tavrel-launcher-process";
}  // namespace

void MarkLauncherProcessView(GtkWidget* view) {
  g_object_set_data(G_OBJECT(view), kLauncherProcessKey, GINT_TO_POINTER(1));
}

bool OnLauncherProcess(GtkWidget* view) {
  return g_object_get_data(G_OBJECT(view), kLauncherProcessKey) != nullptr;
}

void ForgetProcessView(GtkWidget* view) {
  for (GtkWidget*& anchor : g_process_anchor) {
    if (anchor == view)
      anchor = nullptr;
  }
}

void HandOverProcessView(GtkWidget* view, GtkWidget* successor) {
  for (GtkWidget*& anchor : g_process_anchor) {
    if (anchor == view)
      anchor = successor;
  }
}

}  // namespace tavrel::gtk
