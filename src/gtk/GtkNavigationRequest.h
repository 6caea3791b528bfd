// A page's navigation request kept past its policy decision, so that another view can send it
// again with its method, body and headers (the launcher hands the game's POST to the game window
// this way).
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/Peers.h"

namespace tavrel::gtk {

// Holds a reference to the engine's request.
[[nodiscard]] NavigationRequestPtr KeepRequest(WebKitURIRequest* request);

// Loads url in view: with the kept request's method, body and headers when there is one, else
// as a plain GET.
void LoadRequest(WebKitWebView* view, const std::string& url, const NavigationRequestPtr& request);

// Whether the kept request sends a body (a form's POST).
[[nodiscard]] bool SentWithBody(const NavigationRequestPtr& request);

}  // namespace tavrel::gtk
