// What a page in any of the program's web views may do without the player: downloads, print
// requests, script dialogs and new windows. Implemented: a download only from a navigation the
// player started in a visible view, saved where the player chooses in a save dialog, written
// beside the target and moved there when complete without a hard link (an existing file is
// replaced only after the dialog's own confirmation; one that appears meanwhile gives the download
// a numbered name); a finished download is never removed, and what cannot be written or put in
// place is told in a window; print only in a visible view, once per press or key of the player;
// script dialogs of a hidden view answered at once; at most a few windows opened by pages.
// Limits: a gesture is the player's last press or key in the view, not the one the page's script
// runs for.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <string>

#include "platform/PageGuard.h"

namespace tavrel::gtk {

class PageGuard {
 public:
  // Watches view, which must outlive the guard.
  explicit PageGuard(GtkWidget* view);
  ~PageGuard();
  PageGuard(const PageGuard&) = delete;
  PageGuard& operator=(const PageGuard&) = delete;

  // A navigation the view's page asked for; remembered when the player started it, since only
  // such a navigation may become a download.
  void NavigationAction(WebKitNavigationAction* action);
  // A response the view received; true when the guard decided it (a download refused or let
  // through to the save dialog).
  [[nodiscard]] bool Response(WebKitPolicyDecision* decision);

  // Whether the page may open one more window now; counts it when it may. Each window opened
  // is reported closed once.
  [[nodiscard]] static bool OpenWindow();
  static void WindowClosed();

 private:
  struct Started {
    std::string Uri;
    std::int64_t AtMs;
  };

  [[nodiscard]] bool Visible() const;
  [[nodiscard]] bool StartedByPlayer(const std::string& uri, bool use_up);
  static void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer);
  static gboolean OnGesture(GtkWidget*, GdkEvent* event, gpointer data);
  static gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer data);
  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data);

  GtkWidget* view_;
  GestureGate gestures_;
  std::deque<Started> started_;  // navigations the player started, newest last
};

// Monotonic milliseconds.
[[nodiscard]] std::int64_t MonotonicMs();

}  // namespace tavrel::gtk
