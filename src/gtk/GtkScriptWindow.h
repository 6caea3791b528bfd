// Windows a page opens (window.open, target=_blank): plain browser windows of the program's own,
// on the opener's web process or apart from it, under the same page guard as the program's
// browsers. The launch script runs in those on the opener's process too; its stand-in addresses
// lead nowhere outside the launcher.
#pragma once

#include <webkit2/webkit2.h>

namespace tavrel::gtk {

// A new window's view for a page that asks for one; null past the limit of open windows, as a
// blocked popup gets.
[[nodiscard]] GtkWidget* OpenScriptWindow(WebKitWebView* opener);

// How many windows the pages opened are open on the launcher's web process.
[[nodiscard]] int LauncherProcessWindows();

// The handler of a view's "create" signal.
GtkWidget* OnCreateWindow(WebKitWebView* view, WebKitNavigationAction* action, gpointer data);
// The same for a view whose process no other page may stop: the window opens on a process of the
// windows' own, unreachable from the page, which gets null.
GtkWidget* OnCreateWindowApart(WebKitWebView* view, WebKitNavigationAction* action, gpointer data);

}  // namespace tavrel::gtk
