// The browser control on WebKitGTK: one web view per control, every view on one shared web
// context, so the login's cookies reach the game page.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/Controls.h"

namespace tavrel::gtk {

// The context every view of the program uses; its data and cache live in the user's data and
// cache folders, in a folder of the client's own, and its cookies persist there. Made on first
// use, kept for the run.
[[nodiscard]] WebKitWebContext* SharedWebContext();

// Starts the web process that every view of the program shares, before any window exists, so
// that it comes up while the windows are being built.
void WarmUpWebProcess();

std::unique_ptr<BrowserPeer> MakeBrowserPeer(TWebBrowser& browser);

}  // namespace tavrel::gtk
