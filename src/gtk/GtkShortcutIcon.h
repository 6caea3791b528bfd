// The icon of the desktop shortcut: what its Icon key names, so a desktop shows the program's
// picture rather than a generic document.
#pragma once

#include <string>

#include "platform/Services.h"

namespace tavrel::gtk {

// The installed icon's name where the desktop's icon theme holds it; otherwise the path of a copy
// of the program's picture in the client's data folder, written there once and never replaced
// (a file already there is named as it is); nothing where neither exists, so the shortcut never
// names a missing file.
[[nodiscard]] std::string ShortcutIcon(const TShortcut& shortcut);

}  // namespace tavrel::gtk
