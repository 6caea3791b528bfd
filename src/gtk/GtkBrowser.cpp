// The browser control on WebKitGTK: one web view per control (its life in GtkBrowserView.cpp),
// every view on the program's shared web context; the launcher's pages share a web process, the
// game page has one of its own. The order of navigations around a blank page is NavigationQueue's;
// this peer carries it out and waits for the blank page to be painted. A view whose web process
// died is replaced by a new one showing a page that says so; a navigation the game's process does
// not answer ends that process and goes to a new one. Limits: no back/forward, no zoom.
#include "gtk/GtkBrowser.h"

#include <optional>
#include <string>
#include <utility>

#include "gtk/GLibHandles.h"
#include "gtk/GtkBrowserView.h"
#include "gtk/GtkCanvas.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkErrorPages.h"
#include "gtk/GtkLaunchScript.h"
#include "gtk/GtkLoadingBanner.h"
#include "gtk/GtkNavigationRequest.h"
#include "gtk/GtkPageGuard.h"
#include "gtk/GtkPeers.h"
#include "gtk/GtkScriptWindow.h"
#include "gtk/GtkToolkit.h"
#include "gtk/GtkWebContext.h"
#include "platform/Application.h"
#include "platform/IdleProcess.h"
#include "platform/NavigationQueue.h"
#include "platform/StandInNavigation.h"

namespace tavrel::gtk {

namespace {

// Settles once the page has been painted: the second animation frame begins after the first has
// reached the screen.
constexpr const char* kNextFrameScript =
    "await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));";

class GtkBrowserPeer final : public BrowserPeer {
 public:
  explicit GtkBrowserPeer(TWebBrowser& browser)
      : browser_(browser),
        holder_(browser, CanvasNew(), this),
        launchers_(browser.LaunchersBrowser),
        view_(
            holder_.Widget(), [this] { return ViewBounds(); }, launchers_,
            [this](GtkWidget* view) { Wire(view); }, this),
        queue_({[this](const NavigationQueue::Navigation& navigation) { Load(navigation); },
                [this] {
                  EndBlankWait();
                  webkit_web_view_stop_loading(view_.Web());
                }}) {
    if (launchers_) {
      ShowBanner();
      SetGameLoadedHandler([this] {
        LoadWaitingBlank();
        EndProcessWhenIdle();
      });
      SetGamePageArrivedHandler([this] { LimitBlankWait(); });
    } else {
      SetGameProcessStarter([this] { StartProcess(); });
    }
  }

  ~GtkBrowserPeer() override {
    *alive_ = false;
    if (launchers_) {
      SetGameLoadedHandler({});
      SetGamePageArrivedHandler({});
    } else {
      SetGameProcessStarter({});
      SetGameLoading(false);
      NavigationSettled(this);
    }
    if (flush_idle_)
      g_source_remove(flush_idle_);
    if (replace_idle_)
      g_source_remove(replace_idle_);
    if (idle_end_)
      g_source_remove(idle_end_);
    EndPaintWait();
    EndBlankWait();
  }

  GtkBrowserPeer(const GtkBrowserPeer&) = delete;
  GtkBrowserPeer& operator=(const GtkBrowserPeer&) = delete;

  void SyncBounds() override {
    holder_.SyncBounds();
    view_.Place();
    if (banner_)
      CanvasPlace(holder_.Widget(), banner_, ViewBounds());
  }
  void SyncVisible() override { holder_.SyncVisible(); }
  void SetFocus() override { gtk_widget_grab_focus(view_.Widget()); }
  [[nodiscard]] WindowHandle Handle() const override { return ToHandle(holder_.Widget()); }

  void Navigate(const std::string& url) override { Navigate(url, nullptr); }

  void Navigate(const std::string& url, const NavigationRequestPtr& request) override {
    // The game page's web process is its own: started with the hidden window's first blank page,
    // it would cost the player its memory at the login screen and compete with the login page
    // for the processor. That page's events do nothing before the game starts, and the page is
    // replaced by whatever comes next, so it is left out, and the process starts with the game.
    if (!launchers_ && !started_) {
      GtkWidget* window = gtk_widget_get_toplevel(view_.Widget());
      const bool shown = gtk_widget_is_toplevel(window) && ShownOrDue(window);
      if (url == kBlankPage && !shown) {
        blank_put_off_ = true;
        return;
      }
      started_ = true;
      GameProcessStarted();
    }
    queue_.Navigate(url, request);
  }

  // The blank page put off above loads now, which starts the game's process ahead of the game.
  void StartProcess() {
    if (started_ || !blank_put_off_)
      return;
    started_ = true;
    Guarded([&] { queue_.Navigate(kBlankPage, nullptr); });
    WarmUpGameDrawing();
  }

  void Stop() override {
    EndPaintWait();
    if (!launchers_) {
      SetGameLoading(false);
      NavigationSettled(this);
    }
    unanswered_.reset();
    owed_.reset();
    queue_.Stop();
  }

  void AnswerDecision(WebKitPolicyDecision* decision, bool use) {
    if (use) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    Guarded([&] { queue_.DecisionAnswered(); });
  }

  [[nodiscard]] bool Busy() const override {
    return queue_.Busy() || webkit_web_view_is_loading(view_.Web());
  }

  [[nodiscard]] std::string LocationURL() const override {
    const gchar* uri = webkit_web_view_get_uri(view_.Web());
    return uri ? uri : "";
  }

  void ExecScript(const std::string& script) override {
    if (!HasDocument())
      return;
    // The engine runs our scripts as a user gesture, so a window.open in them opens its window
    // while the page's own scripts still need the player's. Allowing every script to open
    // windows while ours run is no way to make sure: the page's timers run in that time too.
    webkit_web_view_evaluate_javascript(view_.Web(), script.data(),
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
    webkit_web_view_evaluate_javascript(view_.Web(), script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, OnEvaluateDone, call);
  }

 private:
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

  // The peer's handlers on each view the control has.
  void Wire(GtkWidget* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnProcessTerminated), this);
    g_signal_connect(view, "unmap", G_CALLBACK(OnUnmap), this);
    if (launchers_) {
      g_signal_connect(view, "map", G_CALLBACK(OnMap), this);
      g_signal_connect(view, "button-press-event", G_CALLBACK(OnPlayerInput), this);
      g_signal_connect(view, "key-press-event", G_CALLBACK(OnPlayerInput), this);
    }
    if (!launchers_) {
      g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(OnResponsiveness),
                       this);
    }
  }

  [[nodiscard]] bool HasDocument() const { return webkit_web_view_get_uri(view_.Web()) != nullptr; }

  void Load(const NavigationQueue::Navigation& navigation) {
    if (launchers_) {
      // A blank page asked for in a navigation's handler, once the login page has shown, is most
      // likely the one that takes the launcher off it as the game's page starts to load. Loaded
      // at once, it would take the processor from the game's page; it waits until that page has
      // loaded, or a short while after it has arrived. What is asked for after it loads after it.
      const bool blank = navigation.Url == kBlankPage && !navigation.Request;
      if (blank && shown_ && WindowChangesAreHeld()) {
        WaitWithBlank();
        return;
      }
      if (blank_waits_) {
        LoadWaitingBlank();
        if (blank)
          return;
      }
    }
    LoadNow(navigation);
  }

  void WaitWithBlank() {
    if (std::exchange(blank_waits_, true))
      return;
    // Once the handler is over: with no game page loading, or the launcher still on the screen,
    // there is nothing to wait for.
    blank_check_ = g_idle_add_full(G_PRIORITY_HIGH, OnBlankCheck, this, nullptr);
  }

  // The game's page has arrived; one slow to load then shares the processor.
  void LimitBlankWait() {
    if (blank_waits_ && !blank_limit_)
      blank_limit_ = g_timeout_add(kBlankWaitMs, OnBlankWaitOver, this);
  }

  static gboolean OnBlankCheck(gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    self->blank_check_ = 0;
    if (!GameLoading() || ShownOrDue(gtk_widget_get_toplevel(self->view_.Widget())))
      Guarded([&] { self->LoadWaitingBlank(); });
    return G_SOURCE_REMOVE;
  }

  static gboolean OnBlankWaitOver(gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    self->blank_limit_ = 0;
    Guarded([&] { self->LoadWaitingBlank(); });
    return G_SOURCE_REMOVE;
  }

  void LoadWaitingBlank() {
    if (!blank_waits_)
      return;
    EndBlankWait();
    LoadNow({kBlankPage, nullptr});
  }

  // A stop drops the blank page that waits, as it would stop it loading.
  void EndBlankWait() {
    blank_waits_ = false;
    g_clear_handle_id(&blank_check_, g_source_remove);
    g_clear_handle_id(&blank_limit_, g_source_remove);
  }

  void LoadNow(const NavigationQueue::Navigation& navigation) {
    // A page that never yields keeps the game's process from answering; a navigation asked for
    // then (F5, say) is the player's way out, so it ends that process and loads in a new one.
    if (view_.Unanswering())
      view_.EndProcess();
    // A navigation asked for after the process died goes to the new view, in place of the page
    // saying it stopped.
    if (view_.Dead())
      ReplaceView();
    // The engine, loading that page in a new process, would lose a load asked for meanwhile.
    if (notice_loading_) {
      owed_ = navigation;
      return;
    }
    owed_.reset();
    if (!launchers_) {
      unanswered_ = navigation;
      SetGameLoading(navigation.Url != kBlankPage);
    }
    if (view_.RenewalDue(SentWithBody(navigation.Request), queue_.Deciding())) {
      EndPaintWait();
      view_.Renew();
    }
    if (view_.FirstBlankOnItsWay(navigation.Url, navigation.Request != nullptr))
      return;
    LoadRequest(view_.Web(), navigation.Url, navigation.Request);
    if (!launchers_ && navigation.Url != kBlankPage)
      AwaitNavigationBeforeWindowChanges(this);
  }

  // The engine stops painting a page once the next navigation has started, so the blank page, and
  // what was written into it, must reach the screen before the navigations queued behind it go.
  // A view that is not on the screen paints nothing and waits for nothing.
  void ReleaseQueueWhenPainted() {
    // Only the launcher's blank pages carry what the player should see; its loading line is the
    // program's own to draw, so what waits need not wait for the page under it.
    if (!queue_.HasWaiting() || !launchers_ || !gtk_widget_is_drawable(view_.Widget()) || banner_) {
      queue_.Release();
      return;
    }
    awaiting_paint_ = true;
    webkit_web_view_call_async_javascript_function(view_.Web(), kNextFrameScript, -1, nullptr,
                                                   nullptr, nullptr, nullptr, OnPainted,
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
    Guarded([&] { self->queue_.Release(); });
    return G_SOURCE_REMOVE;
  }

  // The blank page is done with, or will never come: the navigations asked for meanwhile go
  // ahead, in order, once the current event is over.
  void ReleaseQueueSoon() {
    queue_.EndBlankWait();
    if (flush_idle_ || !queue_.HasWaiting())
      return;
    flush_idle_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkBrowserPeer*>(data);
          self->flush_idle_ = 0;
          Guarded([&] { self->queue_.Release(); });
          return G_SOURCE_REMOVE;
        },
        this);
  }

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
      return self->view_.Guard().Response(decision) ? TRUE : FALSE;
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    // The page's process has taken up the navigation asked of it.
    self->unanswered_.reset();
    self->view_.Answered();
    // A window the handler shows comes after the navigations it starts and after this answer.
    const WindowChangesHeld windows_held;
    // The handler may stop this view and start others before it answers.
    const ObjectPtr<WebKitPolicyDecision> held(WEBKIT_POLICY_DECISION(g_object_ref(decision)));
    bool cancel = false;
    std::optional<TStandInNavigation> stand_in;
    bool made_up = false;
    self->queue_.DecisionStarted();
    Guarded([&] {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      self->view_.Guard().NavigationAction(action);
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      const gchar* uri = webkit_uri_request_get_uri(request);
      const std::string url = uri ? uri : "";
      // The launch script stands in for a navigation the engine cannot make; the event tells
      // the address the page meant. A stand-in without the key is a page's own making: it
      // stands for nothing and goes nowhere. A navigation let go ahead in its place was told
      // already.
      stand_in = ReadStandIn(url, LaunchKey());
      made_up = !stand_in && IsStandIn(url);
      const bool told = !self->going_ahead_.empty() && url == self->going_ahead_;
      self->going_ahead_.clear();
      if (told || made_up)
        return;
      self->browser_.BeforeNavigate2(stand_in ? stand_in->Address : url, KeepRequest(request),
                                     cancel);
      if (cancel && self->queue_.BlankRefused(url))
        self->ReleaseQueueSoon();
    });
    if (stand_in || made_up) {
      self->AnswerDecision(decision, false);
      // Only the top frame's own navigation goes ahead from here, and only a web page loads.
      if (stand_in && !cancel && stand_in->TopFrame) {
        Guarded([&] {
          if (StandInMayLoad(stand_in->Address)) {
            self->going_ahead_ = stand_in->Address;
            self->Navigate(stand_in->Address);
          } else {
            self->ShowInPlaceOf(stand_in->Address);
          }
        });
      }
      return TRUE;
    }
    if (cancel) {
      self->queue_.LoadAbandoned();
      NavigationSettled(self);
    }
    self->AnswerDecision(decision, !cancel);
    return TRUE;
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    self->view_.Answered();
    Guarded([&] {
      switch (event) {
        case WEBKIT_LOAD_STARTED:
          self->unanswered_.reset();
          self->queue_.LoadStarted();
          self->load_failed_ = false;
          self->KeepAddress(self->LocationURL());
          break;
        case WEBKIT_LOAD_REDIRECTED:
          break;
        case WEBKIT_LOAD_COMMITTED:
          self->KeepAddress(self->LocationURL());
          self->queue_.Committed(self->LocationURL());
          if (!self->launchers_ && self->LocationURL() != kBlankPage)
            GamePageArrived();
          if (self->banner_ && self->LocationURL() != kBlankPage)
            self->RemoveBannerWhenPainted();
          {
            const WindowChangesHeld windows_held;
            NavigationSettled(self);
            self->browser_.NavigateComplete2(self->ShownAddress());
          }
          break;
        case WEBKIT_LOAD_FINISHED: {
          const bool was_blank = self->queue_.LoadFinished(self->LocationURL());
          if (!self->load_failed_)
            self->browser_.DocumentComplete(self->ShownAddress());
          self->browser_.DownloadComplete();
          if (was_blank) {
            self->ReleaseQueueWhenPainted();
          } else if (self->queue_.AwaitingBlank() && !webkit_web_view_is_loading(view)) {
            self->queue_.Release();
          }
          if (std::exchange(self->notice_loading_, false)) {
            self->LoadOwed();
            self->browser_.ProcessEnded();
          }
          if (!self->launchers_ && !webkit_web_view_is_loading(view))
            SetGameLoading(false);
          self->EndProcessWhenIdle();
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
    NavigationSettled(self);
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
    // The value and any error are of no interest: the wait is over either way.
    ErrorHolder error;
    const ObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(source), result, error.Out()));
    // A later wait, a Stop or the peer's end makes this one moot.
    if (auto alive = wait->Alive.lock();
        alive && *alive && wait->Peer->awaiting_paint_ && wait->Wait == wait->Peer->paint_wait_) {
      GtkBrowserPeer* self = wait->Peer;
      self->EndPaintWait();
      Guarded([&] { self->queue_.Release(); });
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
    self->EndProcessWhenIdle();
  }

  static gboolean OnPlayerInput(GtkWidget*, GdkEvent*, gpointer) {
    Guarded([] { PlayerInputAtLogin(); });
    return FALSE;
  }

  static void OnMap(GtkWidget*, gpointer data) {
    static_cast<GtkBrowserPeer*>(data)->shown_ = true;
  }

  // The hidden launcher on its blank page lets its web process go, once the events of the
  // hand-off are over; a later navigation of it starts a new one.
  void EndProcessWhenIdle() {
    if (!launchers_ || idle_end_)
      return;
    idle_end_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkBrowserPeer*>(data);
          self->idle_end_ = 0;
          IdleBrowser browser;
          browser.EverShown = self->shown_;
          browser.Shown = gtk_widget_get_visible(gtk_widget_get_toplevel(self->view_.Widget()));
          browser.Location = self->LocationURL();
          browser.Loading = self->Busy() || self->awaiting_paint_;
          browser.OtherPages = LauncherProcessWindows();
          browser.Ended = self->view_.Dead();
          // Ended while the game's page loads, it would take the processor from it.
          browser.GameLoading = GameLoading();
          if (MayEndWebProcess(browser))
            self->view_.EndProcess();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  // The page's process is gone, and with it what the view showed: a page of our own says so
  // under the page's address, so the address is still the location a reload or the login step
  // loads again. The view itself is made anew: one whose process died does not paint what a new
  // process draws for it.
  static void OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                  gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    // Ended to make way for the navigation that is loading now.
    if (!self->view_.ProcessEnded(reason))
      return;
    NavigationSettled(self);
    WebProcessKilled(self->launchers_, reason);
    // A navigation sent to the process that it never took up (the hand-off's, say, when the
    // process died just before the engine could tell) goes to the new view in place of the page
    // saying the page stopped: it never reached the server, and nothing else would ask for it. A
    // blank page is what the new view shows anyway; it would only start a process.
    if (self->unanswered_ && self->unanswered_->Url != kBlankPage)
      self->owed_ = std::move(self->unanswered_);
    if (!self->launchers_ && !self->owed_)
      SetGameLoading(false);
    self->unanswered_.reset();
    self->queue_.LoadAbandoned();
    if (!self->replace_idle_) {
      self->replace_idle_ = g_idle_add(
          [](gpointer pending) -> gboolean {
            auto* peer = static_cast<GtkBrowserPeer*>(pending);
            peer->replace_idle_ = 0;
            Guarded([&] { peer->ShowStopped(); });
            return G_SOURCE_REMOVE;
          },
          self);
    }
    self->ReleaseQueueSoon();
  }

  // The engine tells a process that has not answered a request for a few seconds.
  static void OnResponsiveness(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkBrowserPeer*>(data);
    if (webkit_web_view_get_is_web_process_responsive(view) || !self->unanswered_ ||
        !self->view_.HasAnswered()) {
      return;
    }
    Guarded([&] {
      const NavigationQueue::Navigation navigation = *std::exchange(self->unanswered_, {});
      self->Load(navigation);
    });
  }

  // The launcher's loading line stands over its first blank page until the page after it is on the
  // screen, as the line written into the blank page would.
  void ShowBanner() {
    banner_ = LoadingBannerNew();
    CanvasPlace(holder_.Widget(), banner_, ViewBounds());
    gtk_widget_show(banner_);
  }

  void RemoveBannerWhenPainted() {
    if (banner_removal_)
      return;
    banner_removal_ = true;
    // Painted or not (the page may be gone already), the line goes when the script ends.
    webkit_web_view_call_async_javascript_function(view_.Web(), kNextFrameScript, -1, nullptr,
                                                   nullptr, nullptr, nullptr, OnBannerCovered,
                                                   new PaintWait{alive_, this, 0});
  }

  static void OnBannerCovered(GObject* source, GAsyncResult* result, gpointer data) {
    auto* wait = static_cast<PaintWait*>(data);
    ErrorHolder error;
    const ObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(source), result, error.Out()));
    if (auto alive = wait->Alive.lock(); alive && *alive)
      wait->Peer->RemoveBanner();
    delete wait;
  }

  void RemoveBanner() {
    if (banner_)
      gtk_widget_destroy(std::exchange(banner_, nullptr));
  }

  void ReplaceView() {
    notice_loading_ = false;
    EndPaintWait();
    view_.Replace();
  }

  void LoadOwed() {
    if (owed_) {
      const NavigationQueue::Navigation navigation = *std::exchange(owed_, {});
      Load(navigation);
    }
  }

  void ShowStopped() {
    if (!view_.Dead())
      return;
    if (owed_) {
      LoadOwed();
      return;
    }
    ReplaceView();
    if (!last_address_.empty() && last_address_ != kBlankPage) {
      const std::string page = StoppedPage(last_address_, view_.EndReason());
      webkit_web_view_load_alternate_html(view_.Web(), page.c_str(), last_address_.c_str(),
                                          nullptr);
      // The form hears of the end once the page saying so is there, and a navigation asked for
      // meanwhile waits for it: a load asked for while the engine still loads that page in a new
      // process is lost to it.
      notice_loading_ = true;
      return;
    }
    browser_.ProcessEnded();
  }

  // The engine's page for an address it cannot show, in place of a stand-in's address that may not
  // load, which the engine never sees. It is shown under the stand-in's own address, which no page
  // can load and a reload leads nowhere from, and its completion tells the address it stands for,
  // as the engine tells a failed one's.
  void ShowInPlaceOf(const std::string& address) {
    in_place_of_ = address;
    const std::string page = ErrorPage(address, "The address cannot be shown.");
    const std::string shown_as{kStandInAddress};
    webkit_web_view_load_alternate_html(view_.Web(), page.c_str(), shown_as.c_str(), nullptr);
  }

  // The address the view's events tell of: the location, or the address a page shown in place of
  // a stand-in's stands for.
  [[nodiscard]] std::string ShownAddress() const {
    const std::string location = LocationURL();
    return location == kStandInAddress ? in_place_of_ : location;
  }

  void KeepAddress(const std::string& address) {
    if (!address.empty())
      last_address_ = address;
  }

  static void OnScriptDone(GObject* source, GAsyncResult* result, gpointer) {
    ErrorHolder error;
    const ObjectPtr<JSCValue> value(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.Out()));
  }

  static void OnEvaluateDone(GObject* source, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<EvaluateCall*>(data);
    ErrorHolder error;
    const ObjectPtr<JSCValue> value(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.Out()));
    std::optional<std::string> text;
    if (value && !error) {
      if (const OwnedString printed{jsc_value_to_string(value.get())})
        text = printed.get();
    }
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
  bool launchers_;  // the launcher's login pages
  BrowserView view_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  NavigationQueue queue_;
  std::string going_ahead_;  // a stand-in's address, loaded in its place
  std::string in_place_of_;  // a stand-in's address that may not load, shown as refused
  bool load_failed_ = false;
  std::string last_address_;  // the page asked for or shown last, never our own
  guint replace_idle_ = 0;
  guint idle_end_ = 0;  // the launcher's check for a process it no longer needs
  bool shown_ = false;  // the launcher's page has been on the screen
  // The page saying the process ended loads; the form hears of the end, and a navigation asked for
  // meanwhile loads, once it is there.
  bool notice_loading_ = false;
  bool started_ = false;        // the game's window has been shown or asked for a page
  bool blank_put_off_ = false;  // the hidden game window's first blank page waits for a start
  // The game page's navigation asked of the engine that its process has not yet taken up.
  std::optional<NavigationQueue::Navigation> unanswered_;
  // A navigation the view still owes: one the dead process never took up, loaded by the new view
  // in place of the page saying the process ended, or one asked for while that page loads.
  std::optional<NavigationQueue::Navigation> owed_;
  guint flush_idle_ = 0;
  unsigned paint_wait_ = 0;  // numbers the waits for a blank page to be painted
  bool awaiting_paint_ = false;
  guint paint_timeout_ = 0;
  GtkWidget* banner_ = nullptr;  // the launcher's loading line, until the login page shows
  bool banner_removal_ = false;
  // The hidden launcher's blank page waits while the game's page loads.
  bool blank_waits_ = false;
  guint blank_check_ = 0;
  guint blank_limit_ = 0;
  // Long enough for a busy machine to paint; a page that cannot paint at all waits this long.
  static constexpr guint kPaintWaitMs = 3000;
  // After the game's page has arrived: most such pages have loaded by then.
  static constexpr guint kBlankWaitMs = 100;
};

}  // namespace

std::unique_ptr<BrowserPeer> MakeBrowserPeer(TWebBrowser& browser) {
  return std::make_unique<GtkBrowserPeer>(browser);
}

}  // namespace tavrel::gtk
