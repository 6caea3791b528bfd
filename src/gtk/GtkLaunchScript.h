// Launches the engine cannot navigate. A launch script, in every frame before the page's own
// scripts and in a script world of its own, stands in for GET forms, window.open, frame addresses
// and script-submitted forms to new windows whose address the engine refuses as invalid; its
// stand-ins carry a key the page cannot read, so a page cannot make one up.
// Known limits: a script assignment to location.href of such an address throws in the engine before
// any navigation exists, so nothing can stand in for it; a server redirect to such an address fails
// the load under the redirecting address, and the engine hands the redirect's text to no one.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tavrel::gtk {

// The key of this run's stand-ins; empty when the system gave no random bytes, and then no stand-in
// counts.
[[nodiscard]] const std::string& LaunchKey();

// Puts the launch script into view's content, for every frame of every page it shows.
void InstallLaunchScript(WebKitWebView* view);

}  // namespace tavrel::gtk
