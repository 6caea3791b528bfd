#include "gtk/GtkScriptWindow.h"

#include <memory>

#include "gtk/GLibHandles.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkPageGuard.h"
#include "gtk/GtkWebContext.h"
#include "platform/StandInNavigation.h"

namespace tavrel::gtk {

namespace {

int g_launcher_process_windows = 0;

// A window the page opened (window.open, target=_blank): a plain browser window of the
// program's own, on the opener's web process or, apart from the opener, on a process of its own.
class ScriptWindow {
 public:
  static GtkWidget* Open(WebKitWebView* opener) {
    auto* self = new ScriptWindow(webkit_web_view_new_with_related_view(opener));
    if (OnLauncherProcess(GTK_WIDGET(opener))) {
      MarkLauncherProcessView(self->view_);
      self->on_launcher_process_ = true;
      ++g_launcher_process_windows;
    }
    g_signal_connect(self->view_, "ready-to-show", G_CALLBACK(OnReadyToShow), self);
    return self->view_;
  }

  // The engine puts a window that a page's script can reach on the page's own process, so a
  // window apart is one the page cannot reach: its window.open answers null, as for a window
  // opened without an opener. The request goes again, with its body, in the new window.
  static void OpenApart(WebKitURIRequest* request) {
    auto* self = new ScriptWindow(NewViewInProcessGroup(WebProcessGroup::GameWindows));
    webkit_web_view_load_request(WEBKIT_WEB_VIEW(self->view_), request);
    gtk_widget_show_all(self->window_);
  }

 private:
  explicit ScriptWindow(GtkWidget* view) : view_(view) {
    guard_ = std::make_unique<PageGuard>(view_);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    gtk_container_add(GTK_CONTAINER(window_), view_);
    g_signal_connect(view_, "close", G_CALLBACK(OnClose), this);
    g_signal_connect(view_, "create", G_CALLBACK(OnCreateWindow), nullptr);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(OnTitle), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroy), this);
  }

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    PageGuard& guard = *static_cast<ScriptWindow*>(data)->guard_;
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
      return guard.Response(decision) ? TRUE : FALSE;
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    guard.NavigationAction(action);
    // The launch script runs here too; stand-in addresses, its own or not, lead nowhere outside
    // the two windows.
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && IsStandIn(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  static void OnReadyToShow(WebKitWebView* view, gpointer data) {
    auto* self = static_cast<ScriptWindow*>(data);
    WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(properties, &geometry);
    if (geometry.width > 0 && geometry.height > 0) {
      gtk_window_set_default_size(GTK_WINDOW(self->window_), geometry.width, geometry.height);
    }
    if (geometry.x != 0 || geometry.y != 0) {
      gtk_window_move(GTK_WINDOW(self->window_), geometry.x, geometry.y);
    }
    gtk_window_set_resizable(GTK_WINDOW(self->window_),
                             webkit_window_properties_get_resizable(properties));
    gtk_widget_show_all(self->window_);
  }

  static void OnClose(WebKitWebView*, gpointer data) {
    gtk_widget_destroy(static_cast<ScriptWindow*>(data)->window_);
  }

  static void OnTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
    const gchar* title = webkit_web_view_get_title(view);
    gtk_window_set_title(GTK_WINDOW(static_cast<ScriptWindow*>(data)->window_), title ? title : "");
  }

  static void OnDestroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<ScriptWindow*>(data);
    g_signal_handlers_disconnect_by_data(self->view_, self);
    ForgetProcessView(self->view_);
    if (self->on_launcher_process_)
      --g_launcher_process_windows;
    self->guard_.reset();
    PageGuard::WindowClosed();
    delete self;
  }

  GtkWidget* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  std::unique_ptr<PageGuard> guard_;
  bool on_launcher_process_ = false;
};

}  // namespace

int LauncherProcessWindows() {
  return g_launcher_process_windows;
}

// A page gets null for a window past the limit, as for a blocked popup.
GtkWidget* OpenScriptWindow(WebKitWebView* opener) {
  if (!PageGuard::OpenWindow())
    return nullptr;
  GtkWidget* view = nullptr;
  Guarded([&] { view = ScriptWindow::Open(opener); });
  return view;
}

GtkWidget* OnCreateWindow(WebKitWebView* view, WebKitNavigationAction*, gpointer) {
  return OpenScriptWindow(view);
}

GtkWidget* OnCreateWindowApart(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  if (PageGuard::OpenWindow())
    Guarded([&] { ScriptWindow::OpenApart(webkit_navigation_action_get_request(action)); });
  return nullptr;
}

}  // namespace tavrel::gtk
