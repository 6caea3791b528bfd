// The browser control on WebKitGTK: one web view per control, every view on one shared web
// context, so the login's cookies reach the game page.
#pragma once

#include <memory>

#include "gtk/GtkWebContext.h"
#include "platform/Peers.h"

namespace tavrel::gtk {

std::unique_ptr<BrowserPeer> MakeBrowserPeer(TWebBrowser& browser);

}  // namespace tavrel::gtk
