// The web view behind a browser control, and its life, in GtkBrowserView.cpp: made on the
// program's web context in the control's process group, made anew on the same process after a
// number of pages sent with a body, and replaced once its web process has died.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "gtk/GtkPageGuard.h"
#include "platform/Controls.h"
#include "platform/ViewRenewal.h"

namespace tavrel::gtk {

class BrowserView {
 public:
  // wire connects the owner's handlers to each new view, with owner as their data; they are
  // disconnected from a view before it goes.
  // bounds tells where a new view goes on canvas.
  BrowserView(GtkWidget* canvas, std::function<TRect()> bounds, bool launchers,
              std::function<void(GtkWidget*)> wire, gpointer owner);
  ~BrowserView();
  BrowserView(const BrowserView&) = delete;
  BrowserView& operator=(const BrowserView&) = delete;

  [[nodiscard]] GtkWidget* Widget() const { return view_; }
  [[nodiscard]] WebKitWebView* Web() const { return WEBKIT_WEB_VIEW(view_); }
  [[nodiscard]] PageGuard& Guard() const { return *guard_; }
  void Place();

  // A page is about to be sent; true when it must go to a new view first (Renew).
  [[nodiscard]] bool RenewalDue(bool with_body, bool deciding) {
    return renewal_.PageSent(with_body, deciding);
  }
  // A new view in place of this one, on the same web process.
  void Renew();
  // The view came with a blank page on its way whose events are all still to be told (the
  // launcher's first view). True when the navigation about to be asked for is that page, which
  // then must not be asked for again; otherwise the view is made anew first. False from the second
  // navigation on.
  [[nodiscard]] bool FirstBlankOnItsWay(const std::string& url, bool with_request);

  // The view's process has answered since the view was made: one that has not may still be
  // starting, on a busy machine for longer than the engine waits for an answer.
  void Answered() { answered_ = true; }
  [[nodiscard]] bool HasAnswered() const { return answered_; }
  // The game page's process has answered before and does not now (a page that never yields).
  [[nodiscard]] bool Unanswering() const;
  // Ends such a process, to make way for a navigation, or one nothing on the screen needs any
  // more: the view counts as dead, and the next navigation goes to a new one.
  void EndProcess();

  // The engine tells of the end of the view's process; true when the end was not ours.
  [[nodiscard]] bool ProcessEnded(WebKitWebProcessTerminationReason reason);
  // The view's process died and the view awaits its replacement.
  [[nodiscard]] bool Dead() const { return dead_; }
  [[nodiscard]] WebKitWebProcessTerminationReason EndReason() const { return end_reason_; }
  // A new view in a new process, in place of the dead one.
  void Replace();

 private:
  void Make();
  void Drop();
  void Discard(GtkWidget* view, std::unique_ptr<PageGuard> guard);

  GtkWidget* canvas_;
  bool launchers_;  // the launcher's login pages: drawn without the GPU, in its process group
  std::function<void(GtkWidget*)> wire_;
  gpointer owner_;
  std::function<TRect()> bounds_;
  GtkWidget* view_ = nullptr;
  std::unique_ptr<PageGuard> guard_;
  ViewRenewal renewal_;
  bool answered_ = false;
  bool first_blank_untold_ = false;
  bool dead_ = false;
  bool ending_process_ = false;  // the process is being ended on purpose
  WebKitWebProcessTerminationReason end_reason_ = WEBKIT_WEB_PROCESS_CRASHED;
};

}  // namespace tavrel::gtk
