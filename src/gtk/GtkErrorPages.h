// The pages a browser shows in place of one that cannot be shown: the address and why, in the
// windows' own colours.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tavrel::gtk {

// A page that could not be loaded, under its address.
[[nodiscard]] std::string ErrorPage(const std::string& uri, const std::string& reason);
// A page whose web process ended.
[[nodiscard]] std::string StoppedPage(const std::string& uri,
                                      WebKitWebProcessTerminationReason reason);

}  // namespace tavrel::gtk
