// Launches the engine cannot navigate. A page script, in every frame before the page's own
// scripts, stands in for GET forms, window.open, frame addresses and script-submitted forms to new
// windows whose address the engine refuses as invalid.
// Known limits: a script assignment to location.href of such an address throws in the engine before
// any navigation exists, so nothing can stand in for it; a server redirect to such an address fails
// the load under the redirecting address, and the engine hands the redirect's text to no one.
#pragma once

#include <webkit2/webkit2.h>

namespace tavrel::gtk {

// Puts the page script into view's content, for every frame of every page it shows.
void InstallLaunchScript(WebKitWebView* view);

}  // namespace tavrel::gtk
