#include "gtk/GtkBrowser.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "gtk/GtkCanvas.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkLaunchScript.h"
#include "gtk/GtkPageGuard.h"
#include "gtk/GtkPeers.h"
#include "gtk/GtkToolkit.h"
#include "platform/Application.h"
#include "platform/StandInNavigation.h"

namespace tavrel::gtk {

WebKitWebContext* SharedWebContext() {
  static WebKitWebContext* const context = [] {
    gchar* data = g_build_filename(g_get_user_data_dir(), "tavrel", nullptr);
    gchar* cache = g_build_filename(g_get_user_cache_dir(), "tavrel", nullptr);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data, "base-cache-directory", cache, nullptr);
    WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    gchar* cookies = g_build_filename(data, "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(made),
                                                 cookies, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_free(cookies);
    g_free(cache);
    g_free(data);
    return made;
  }();
  return context;
}

namespace {

constexpr const char* kBlank = "about:blank";

// The views are made on this one's web process, so that both windows cost one process and its
// start-up once: the warm-up view while its process lives, else the first view still alive.
GtkWidget* g_process_anchor = nullptr;
GtkWidget* g_warm_view = nullptr;

// The warm-up view's process died: later views start a process of their own again.
void OnWarmProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) {
  if (g_process_anchor == g_warm_view)
    g_process_anchor = nullptr;
  g_signal_handlers_disconnect_by_func(
      g_warm_view, reinterpret_cast<gpointer>(OnWarmProcessTerminated), nullptr);
  g_idle_add(
      [](gpointer view) -> gboolean {
        g_object_unref(view);
        return G_SOURCE_REMOVE;
      },
      std::exchange(g_warm_view, nullptr));
}

// Settles once the page has been painted: the second animation frame begins after the first has
// reached the screen.
constexpr const char* kNextFrameScript =
    "await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));";

// The page's own request, kept past its policy decision so that another view can send it again
// with its method, body and headers.
class NavigationRequest final : public TNavigationRequest {
 public:
  explicit NavigationRequest(WebKitURIRequest* request)
      : request_(WEBKIT_URI_REQUEST(g_object_ref(request))) {}
  ~NavigationRequest() override { g_object_unref(request_); }
  NavigationRequest(const NavigationRequest&) = delete;
  NavigationRequest& operator=(const NavigationRequest&) = delete;
  [[nodiscard]] WebKitURIRequest* Get() const { return request_; }

 private:
  WebKitURIRequest* request_;
};

GtkWidget* OpenScriptWindow(WebKitWebView* opener);

// A window the page opened (window.open, target=_blank): a plain browser window of the
// program's own, on the opener's web process.
class ScriptWindow {
 public:
  static GtkWidget* Open(WebKitWebView* opener) {
    auto* self = new ScriptWindow();
    self->view_ = webkit_web_view_new_with_related_view(opener);
    self->guard_ = std::make_unique<PageGuard>(self->view_);
    self->window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(self->window_), 800, 600);
    gtk_container_add(GTK_CONTAINER(self->window_), self->view_);
    g_signal_connect(self->view_, "ready-to-show", G_CALLBACK(OnReadyToShow), self);
    g_signal_connect(self->view_, "close", G_CALLBACK(OnClose), self);
    g_signal_connect(self->view_, "create", G_CALLBACK(OnCreate), nullptr);
    g_signal_connect(self->view_, "decide-policy", G_CALLBACK(OnDecidePolicy), self);
    g_signal_connect(self->view_, "notify::title", G_CALLBACK(OnTitle), self);
    g_signal_connect(self->window_, "destroy", G_CALLBACK(OnDestroy), self);
    return self->view_;
  }

  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer) {
    return OpenScriptWindow(view);
  }

 private:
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
    // The launch script runs here too; its stand-in addresses lead nowhere outside the launcher.
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && ReadStandIn(uri)) {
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
    self->guard_.reset();
    PageGuard::WindowClosed();
    delete self;
  }

  GtkWidget* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  std::unique_ptr<PageGuard> guard_;
};

// A page gets null for a window past the limit, as for a blocked popup.
GtkWidget* OpenScriptWindow(WebKitWebView* opener) {
  if (!PageGuard::OpenWindow())
    return nullptr;
  GtkWidget* view = nullptr;
  Guarded([&] { view = ScriptWindow::Open(opener); });
  return view;
}

// Text for an HTML page, in its body or an attribute. The markup escaper needs valid UTF-8, which
// an address or an error message from outside need not be.
std::string EscapeHtml(const std::string& text) {
  g_autofree gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  g_autofree gchar* escaped = g_markup_escape_text(valid, -1);
  return escaped;
}

std::string ErrorPage(const std::string& uri, const std::string& reason) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + EscapeHtml(uri) +
         "</title></head><body style=\"font-family: sans-serif; color: #cccccc; "
         "background-color: #0e0905\"><p>" +
         EscapeHtml(uri) + "</p><p>" + EscapeHtml(reason) + "</p></body></html>";
}

std::string StoppedPage(const std::string& uri, WebKitWebProcessTerminationReason reason) {
  const char* what = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                         ? "The page used too much memory and was stopped."
                         : "The page stopped working.";
  return ErrorPage(uri, what);
}

// The engine reads the new address of a request as Latin-1 text; UTF-8 text beyond ASCII must
// reach it percent-encoded, as its own parser encodes such text in an address.
std::string EncodeBeyondAscii(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

class GtkBrowserPeer final : public BrowserPeer {
 public:
  explicit GtkBrowserPeer(TWebBrowser& browser)
      : browser_(browser), holder_(browser, CanvasNew(), this), plain_pages_(FirstPeer()) {
    MakeView();
  }

  ~GtkBrowserPeer() override {
    *alive_ = false;
    if (flush_idle_)
      g_source_remove(flush_idle_);
    if (replace_idle_)
      g_source_remove(replace_idle_);
    EndPaintWait();
    DropView();
  }

  GtkBrowserPeer(const GtkBrowserPeer&) = delete;
  GtkBrowserPeer& operator=(const GtkBrowserPeer&) = delete;

  void SyncBounds() override {
    holder_.SyncBounds();
    CanvasPlace(holder_.Widget(), view_, ViewBounds());
  }
  void SyncVisible() override { holder_.SyncVisible(); }
  void SetFocus() override { gtk_widget_grab_focus(view_); }
  [[nodiscard]] WindowHandle Handle() const override { return ToHandle(holder_.Widget()); }

  void Navigate(const std::string& url) override { Navigate(url, nullptr); }

  void Navigate(const std::string& url, const NavigationRequestPtr& request) override {
    blank_asked_ = url == kBlank;
    // A blank page must reach its completion before the next navigation starts, or the next one
    // would cancel it and the page's first-blank-page work would never run.
    if (blank_pending_) {
      queued_.push_back({url, request});
      return;
    }
    Load(url, request);
  }

  void Stop() override {
    EndPaintWait();
    queued_.clear();
    blank_pending_ = false;
    load_requested_ = false;
    // The engine keeps the navigation it is asking about, with its body, for good when it is
    // stopped before it has its answer: the stop waits for the answer.
    if (deciding_) {
      stop_after_decision_ = true;
      return;
    }
    StopEngine();
  }

  // A blank page asked for last is where the browser ends up, as if it had replaced the page at
  // once: stopping must not leave the old page running in its place.
  void StopEngine() {
    const bool keep_blank = blank_asked_;
    webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(view_));
    if (keep_blank)
      Load(std::string(kBlank), nullptr);
  }

  void AnswerDecision(WebKitPolicyDecision* decision, bool use) {
    if (use) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    deciding_ = false;
    if (stop_after_decision_) {
      stop_after_decision_ = false;
      Guarded([&] { StopEngine(); });
    }
  }

  [[nodiscard]] bool Busy() const override {
    return load_requested_ || !queued_.empty() ||
           webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view_));
  }

  [[nodiscard]] std::string LocationURL() const override {
    const gchar* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view_));
    return uri ? uri : "";
  }

  void ExecScript(const std::string& script) override {
    if (!HasDocument())
      return;
    // The engine runs our scripts as a user gesture, so a window.open in them opens its window
    // while the page's own scripts still need the player's. Allowing every script to open
    // windows while ours run is no way to make sure: the page's timers run in that time too.
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view_), script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, OnScriptDone, nullptr);
  }

  void Evaluate(const std::string& script, ScriptDone done) override {
    auto* call = new EvaluateCall{alive_, std::move(done)};
    if (!HasDocument()) {
      g_idle_add(
          [](gpointer data) -> gboolean {
            Finish(static_cast<EvaluateCall*>(data), std::nullopt);
            return G_SOURCE_REMOVE;
          },
          call);
      return;
    }
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view_), script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, OnEvaluateDone, call);
  }

 private:
  struct PendingNavigation {
    std::string Url;
    NavigationRequestPtr Request;
  };

  struct PaintWait {
    std::weak_ptr<bool> Alive;
    GtkBrowserPeer* Peer;
    unsigned Wait;
  };

  struct EvaluateCall {
    std::weak_ptr<bool> Alive;
    ScriptDone Done;
  };

  [[nodiscard]] TRect ViewBounds() const { return {0, 0, browser_.Width(), browser_.Height()}; }

  // The first browser made is the launcher's.
  static bool FirstPeer() {
    static bool first = true;
    return std::exchange(first, false);
  }

  void MakeView() {
    if (g_process_anchor) {
      view_ = webkit_web_view_new_with_related_view(WEBKIT_WEB_VIEW(g_process_anchor));
    } else {
      view_ = webkit_web_view_new_with_context(SharedWebContext());
      g_process_anchor = view_;
    }
    // A related view would share the other's settings. The login page is a plain page: drawn
    // without the GPU it is painted without first starting a GL context, which is most of the
    // wait for the first picture, and costs less memory. The game page keeps the default.
    WebKitSettings* settings = webkit_settings_new();
    if (plain_pages_) {
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    webkit_web_view_set_settings(WEBKIT_WEB_VIEW(view_), settings);
    g_object_unref(settings);
    g_object_ref_sink(view_);
    bodies_held_ = 0;
    guard_ = std::make_unique<PageGuard>(view_);
    CanvasPlace(holder_.Widget(), view_, ViewBounds());
    gtk_widget_show(view_);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(view_, "create", G_CALLBACK(ScriptWindow::OnCreate), nullptr);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnProcessTerminated), this);
    g_signal_connect(view_, "unmap", G_CALLBACK(OnUnmap), this);
    InstallLaunchScript(WEBKIT_WEB_VIEW(view_));
  }

  void DropView() {
    if (g_process_anchor == view_)
      g_process_anchor = nullptr;
    guard_.reset();
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(view_);
    g_object_unref(view_);
    view_ = nullptr;
  }

  [[nodiscard]] bool HasDocument() const {
    return webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view_)) != nullptr;
  }

  void Load(const std::string& url, const NavigationRequestPtr& request) {
    // A navigation asked for after the process died goes to the new view, in place of the page
    // saying it stopped.
    if (dead_)
      ReplaceView();
    load_requested_ = true;
    if (url == kBlank)
      blank_pending_ = true;
    const auto* kept = dynamic_cast<const NavigationRequest*>(request.get());
    if (kept && SentWithBody(kept->Get())) {
      // The engine keeps the body of each page sent with one in the view's back-forward list, for
      // going back to it, as long as the view lives (up to a hundred pages): every hand-off of a
      // large form would stay in memory. The program never goes back to an earlier page, so after
      // a few such pages the next goes to a new view, which lets the earlier ones go. Not at each
      // one: a new view costs a moment of empty window and the web process some memory of its own.
      if (bodies_held_ >= kBodiesPerView && !deciding_)
        RenewView();
      ++bodies_held_;
    }
    if (kept) {
      // The same request object carries the page's method, body and headers.
      webkit_uri_request_set_uri(kept->Get(), EncodeBeyondAscii(url).c_str());
      webkit_web_view_load_request(WEBKIT_WEB_VIEW(view_), kept->Get());
    } else {
      webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), url.c_str());
    }
  }

  // The blank page is done with (or will never come): the navigations asked for meanwhile go
  // ahead, in order.
  void ReleaseQueue() {
    blank_pending_ = false;
    std::deque<PendingNavigation> queued;
    queued.swap(queued_);
    // Everything queued was asked for before what was asked for last.
    const bool blank_asked = blank_asked_;
    while (!queued.empty()) {
      PendingNavigation next = std::move(queued.front());
      queued.pop_front();
      Navigate(next.Url, next.Request);
      blank_asked_ = blank_asked;
      if (blank_pending_) {
        for (auto& rest : queued)
          queued_.push_back(std::move(rest));
        return;
      }
    }
  }

  // The engine stops painting a page once the next navigation has started, so the blank page, and
  // what was written into it, must reach the screen before the navigations queued behind it go.
  // A view that is not on the screen paints nothing and waits for nothing.
  void ReleaseQueueWhenPainted() {
    if (queued_.empty() || !gtk_widget_is_drawable(view_)) {
      ReleaseQueue();
      return;
    }
    awaiting_paint_ = true;
    webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view_), kNextFrameScript, -1,
                                                   nullptr, nullptr, nullptr, nullptr, OnPainted,
                                                   new PaintWait{alive_, this, ++paint_wait_});
    // A page the engine keeps from painting (a window covered whole, say) must not hold the
    // navigations behind it for good.
    paint_timeout_ = g_timeout_add(kPaintWaitMs, OnPaintWaitOver, this);
  }

  void EndPaintWait() {
    awaiting_paint_ = false;
    if (paint_timeout_) {
      g_source_remove(paint_timeout_);
      paint_timeout_ = 0;
    }
  }

  static gboolean OnPaintWaitOver(gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    self->paint_timeout_ = 0;
    self->EndPaintWait();
    Guarded([&] { self->ReleaseQueue(); });
    return G_SOURCE_REMOVE;
  }

  void ReleaseQueueSoon() {
    blank_pending_ = false;
    if (flush_idle_ || queued_.empty())
      return;
    flush_idle_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkBrowserPeer*>(data);
          self->flush_idle_ = 0;
          Guarded([&] { self->ReleaseQueue(); });
          return G_SOURCE_REMOVE;
        },
        this);
  }

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
      return self->guard_->Response(decision) ? TRUE : FALSE;
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    // The handler may stop this view and start others before it answers.
    g_object_ref(decision);
    bool cancel = false;
    std::optional<TStandInNavigation> stand_in;
    self->deciding_ = true;
    Guarded([&] {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      self->guard_->NavigationAction(action);
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      const gchar* uri = webkit_uri_request_get_uri(request);
      const std::string url = uri ? uri : "";
      // The page's script stands in for a navigation the engine cannot make; the event tells
      // the address the page meant. A navigation let go ahead in its place was told already.
      stand_in = ReadStandIn(url);
      const bool told = !self->going_ahead_.empty() && url == self->going_ahead_;
      self->going_ahead_.clear();
      if (told)
        return;
      self->browser_.BeforeNavigate2(stand_in ? stand_in->Address : url,
                                     std::make_shared<NavigationRequest>(request), cancel);
      if (cancel && url == kBlank && self->blank_pending_)
        self->ReleaseQueueSoon();
    });
    if (stand_in) {
      self->AnswerDecision(decision, false);
      g_object_unref(decision);
      // Only a navigation of the top frame can go ahead from here.
      if (!cancel && stand_in->TopFrame) {
        Guarded([&] {
          self->going_ahead_ = stand_in->Address;
          self->Navigate(stand_in->Address);
        });
      }
      return TRUE;
    }
    if (cancel)
      self->load_requested_ = false;
    self->AnswerDecision(decision, !cancel);
    g_object_unref(decision);
    return TRUE;
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    Guarded([&] {
      switch (event) {
        case WEBKIT_LOAD_STARTED:
          self->load_requested_ = false;
          self->load_failed_ = false;
          self->KeepAddress(self->LocationURL());
          break;
        case WEBKIT_LOAD_REDIRECTED:
          break;
        case WEBKIT_LOAD_COMMITTED:
          self->KeepAddress(self->LocationURL());
          if (self->LocationURL() == kBlank)
            self->blank_asked_ = false;
          self->browser_.NavigateComplete2(self->LocationURL());
          break;
        case WEBKIT_LOAD_FINISHED: {
          self->load_requested_ = false;
          const bool was_blank = self->blank_pending_ && self->LocationURL() == kBlank;
          if (!self->load_failed_)
            self->browser_.DocumentComplete(self->LocationURL());
          self->browser_.DownloadComplete();
          if (was_blank) {
            self->ReleaseQueueWhenPainted();
          } else if (self->blank_pending_ && !webkit_web_view_is_loading(view)) {
            self->ReleaseQueue();
          }
          break;
        }
      }
    });
  }

  // A page that cannot be shown commits an error page under its own address, so that the
  // address is still the browser's location and its completion is reported with it.
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri,
                               GError* error, gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    self->load_failed_ = true;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
      return FALSE;
    }
    Guarded([&] {
      const std::string page = ErrorPage(failing_uri ? failing_uri : "", error->message);
      webkit_web_view_load_alternate_html(view, page.c_str(), failing_uri, nullptr);
    });
    return TRUE;
  }

  static gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu*, GdkEvent* event,
                                WebKitHitTestResult*, gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    TForm* form = self->browser_.OwnerForm();
    if (!form)
      return FALSE;
    TMsg msg;
    msg.hwnd = ToHandle(GTK_WIDGET(view));
    msg.message = WM_CONTEXTMENU;
    msg.wParam = msg.hwnd;
    msg.lParam = -1;
    gdouble x = 0;
    gdouble y = 0;
    if (event && gdk_event_get_root_coords(event, &x, &y)) {
      msg.lParam = PointParam(x, y);
    }
    return FilterBackendMessage(form->Application(), msg) ? TRUE : FALSE;
  }

  static void OnPainted(GObject* source, GAsyncResult* result, gpointer data) {
    auto* wait = static_cast<PaintWait*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                            result, &error);
    if (value)
      g_object_unref(value);
    if (error)
      g_error_free(error);
    // A later wait, a Stop or the peer's end makes this one moot.
    if (auto alive = wait->Alive.lock();
        alive && *alive && wait->Peer->awaiting_paint_ && wait->Wait == wait->Peer->paint_wait_) {
      GtkBrowserPeer* self = wait->Peer;
      self->EndPaintWait();
      Guarded([&] { self->ReleaseQueue(); });
    }
    delete wait;
  }

  // A view taken off the screen while its blank page waits to be painted will never paint it.
  static void OnUnmap(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    if (self->awaiting_paint_) {
      self->EndPaintWait();
      self->ReleaseQueueSoon();
    }
  }

  // The page's process is gone, and with it what the view showed: a page of our own says so
  // under the page's address, so the address is still the location a reload or the login step
  // loads again. The view itself is made anew: one whose process died does not paint what a new
  // process draws for it.
  static void OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                  gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    self->load_requested_ = false;
    self->stop_reason_ = reason;
    self->dead_ = true;
    if (!self->replace_idle_) {
      self->replace_idle_ = g_idle_add(
          [](gpointer data) -> gboolean {
            auto* peer = static_cast<GtkBrowserPeer*>(data);
            peer->replace_idle_ = 0;
            Guarded([&] { peer->ShowStopped(); });
            return G_SOURCE_REMOVE;
          },
          self);
    }
    self->ReleaseQueueSoon();
  }

  void ReplaceView() {
    dead_ = false;
    EndPaintWait();
    DropView();
    MakeView();
  }

  // A new view in place of this one, on the same web process.
  void RenewView() {
    EndPaintWait();
    GtkWidget* old = view_;
    std::unique_ptr<PageGuard> old_guard = std::move(guard_);
    g_signal_handlers_disconnect_by_data(old, this);
    if (!g_process_anchor)
      g_process_anchor = old;
    MakeView();
    if (g_process_anchor == old)
      g_process_anchor = view_;
    old_guard.reset();
    gtk_widget_destroy(old);
    g_object_unref(old);
  }

  static bool SentWithBody(WebKitURIRequest* request) {
    const gchar* method = webkit_uri_request_get_http_method(request);
    return method && g_ascii_strcasecmp(method, "POST") == 0;
  }

  void ShowStopped() {
    if (!dead_)
      return;
    ReplaceView();
    if (!last_address_.empty() && last_address_ != kBlank) {
      const std::string page = StoppedPage(last_address_, stop_reason_);
      webkit_web_view_load_alternate_html(WEBKIT_WEB_VIEW(view_), page.c_str(),
                                          last_address_.c_str(), nullptr);
    }
  }

  void KeepAddress(const std::string& address) {
    if (!address.empty())
      last_address_ = address;
  }

  static void OnScriptDone(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value)
      g_object_unref(value);
    if (error)
      g_error_free(error);
  }

  static void OnEvaluateDone(GObject* source, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<EvaluateCall*>(data);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::optional<std::string> text;
    if (value && !error) {
      gchar* printed = jsc_value_to_string(value);
      if (printed)
        text = printed;
      g_free(printed);
    }
    if (value)
      g_object_unref(value);
    if (error)
      g_error_free(error);
    Finish(call, std::move(text));
  }

  static void Finish(EvaluateCall* call, std::optional<std::string> text) {
    if (auto token = call->Alive.lock(); token && *token && call->Done) {
      Guarded([&] { call->Done(std::move(text)); });
    }
    delete call;
  }

  TWebBrowser& browser_;
  PlacedWidget holder_;
  bool plain_pages_;  // the launcher's login pages, drawn without the GPU
  GtkWidget* view_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::deque<PendingNavigation> queued_;
  bool blank_pending_ = false;
  bool blank_asked_ = false;  // the navigation asked for last is a blank page not yet committed
  std::string going_ahead_;   // a stand-in's address, loaded in its place
  bool load_requested_ = false;
  bool load_failed_ = false;
  std::string last_address_;  // the page asked for or shown last, never our own
  std::unique_ptr<PageGuard> guard_;
  WebKitWebProcessTerminationReason stop_reason_ = WEBKIT_WEB_PROCESS_CRASHED;
  guint replace_idle_ = 0;
  bool dead_ = false;                 // the view's process died and the view awaits its replacement
  bool deciding_ = false;             // this view's navigation decision is being made
  bool stop_after_decision_ = false;  // a stop asked for meanwhile
  unsigned bodies_held_ = 0;          // pages sent with a body into this view
  guint flush_idle_ = 0;
  unsigned paint_wait_ = 0;  // numbers the waits for a blank page to be painted
  bool awaiting_paint_ = false;
  guint paint_timeout_ = 0;
  static constexpr guint kPaintWaitMs = 1000;
  // Pages sent with a body that one view holds before the next goes to a new view.
  static constexpr unsigned kBodiesPerView = 8;
};

}  // namespace

void WarmUpWebProcess() {
  if (g_process_anchor)
    return;
  g_warm_view = webkit_web_view_new_with_context(SharedWebContext());
  g_object_ref_sink(g_warm_view);
  g_process_anchor = g_warm_view;
  g_signal_connect(g_warm_view, "web-process-terminated", G_CALLBACK(OnWarmProcessTerminated),
                   nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(g_warm_view), "about:blank");
}

std::unique_ptr<BrowserPeer> MakeBrowserPeer(TWebBrowser& browser) {
  return std::make_unique<GtkBrowserPeer>(browser);
}

}  // namespace tavrel::gtk
