// The web view behind a browser control: its making, its renewal on the same web process, and
// its replacement after the process died. What the view shows and when is the browser peer's.
#include "gtk/GtkBrowserView.h"

#include <utility>

#include "gtk/GtkCanvas.h"
#include "gtk/GtkScriptWindow.h"
#include "gtk/GtkWebContext.h"

namespace tavrel::gtk {

BrowserView::BrowserView(GtkWidget* canvas, std::function<TRect()> bounds, bool launchers,
                         std::function<void(GtkWidget*)> wire, gpointer owner)
    : canvas_(canvas),
      launchers_(launchers),
      wire_(std::move(wire)),
      owner_(owner),
      bounds_(std::move(bounds)) {
  Make();
}

BrowserView::~BrowserView() {
  Drop();
}

void BrowserView::Place() {
  CanvasPlace(canvas_, view_, bounds_());
}

void BrowserView::Make() {
  view_ = launchers_ ? TakeLauncherView(first_blank_untold_) : nullptr;
  if (!view_) {
    view_ = NewViewInProcessGroup(launchers_ ? WebProcessGroup::Launcher : WebProcessGroup::Game);
    PrepareView(view_, launchers_);
    g_object_ref_sink(view_);
  }
  if (launchers_)
    MarkLauncherProcessView(view_);
  answered_ = false;
  guard_ = std::make_unique<PageGuard>(view_);
  Place();
  gtk_widget_show(view_);
  wire_(view_);
  g_signal_connect(view_, "create",
                   launchers_ ? G_CALLBACK(OnCreateWindow) : G_CALLBACK(OnCreateWindowApart),
                   nullptr);
}

bool BrowserView::FirstBlankOnItsWay(const std::string& url, bool with_request) {
  if (!std::exchange(first_blank_untold_, false))
    return false;
  if (url == kBlankPage && !with_request)
    return true;
  // Its blank page would be told as a navigation nobody asked for.
  Renew();
  return false;
}

void BrowserView::Drop() {
  ForgetProcessView(view_);
  Discard(std::exchange(view_, nullptr), std::move(guard_));
}

void BrowserView::Discard(GtkWidget* view, std::unique_ptr<PageGuard> guard) {
  guard.reset();
  g_signal_handlers_disconnect_by_data(view, owner_);
  gtk_widget_destroy(view);
  g_object_unref(view);
}

// The old view goes only once the new one exists, so the process it holds lives on.
void BrowserView::Renew() {
  GtkWidget* old = view_;
  std::unique_ptr<PageGuard> old_guard = std::move(guard_);
  Make();
  HandOverProcessView(old, view_);
  Discard(old, std::move(old_guard));
}

bool BrowserView::Unanswering() const {
  return !launchers_ && !dead_ && answered_ &&
         !webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view_));
}

void BrowserView::EndProcess() {
  ending_process_ = true;
  webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(view_));
  ending_process_ = false;
  // The engine tells of the end at once; should it not, the view is made anew all the same.
  dead_ = true;
}

bool BrowserView::ProcessEnded(WebKitWebProcessTerminationReason reason) {
  end_reason_ = reason;
  dead_ = true;
  return !ending_process_;
}

// A view whose process died does not paint what a new process draws for it.
void BrowserView::Replace() {
  dead_ = false;
  Drop();
  Make();
  renewal_.ViewMade();
}

}  // namespace tavrel::gtk
