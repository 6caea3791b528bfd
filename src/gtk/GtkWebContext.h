// The web context and the web process that every browser view of the program shares, so the
// login's cookies reach the game page and both windows cost one process and its start-up once.
#pragma once

#include <webkit2/webkit2.h>

namespace tavrel::gtk {

// The context every view of the program uses; its data and cache live in the user's data and
// cache folders, in a folder of the client's own, and its cookies persist there. Made on first
// use, kept for the run.
[[nodiscard]] WebKitWebContext* SharedWebContext();

// Starts the web process that every view of the program shares, before any window exists, so
// that it comes up while the windows are being built.
void WarmUpWebProcess();

// A new view (floating reference) on the shared web process: the warm-up view's while its process
// lives, else the first view still alive; with neither, the new view starts the process.
[[nodiscard]] GtkWidget* NewViewOnSharedProcess();
// The view is going away: later views no longer start from its process.
void ForgetProcessView(GtkWidget* view);
// The view is going away and the other, on the same process, takes its place for later views.
void HandOverProcessView(GtkWidget* view, GtkWidget* successor);

}  // namespace tavrel::gtk
