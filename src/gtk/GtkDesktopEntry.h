// The text of the desktop entry file of a shortcut, written by GLib's key-file writer. GLib only,
// no toolkit, so that the fuzz target can build it on its own.
#pragma once

#include <string>

#include "platform/Services.h"

namespace tavrel::gtk {

// A launcher entry for the shortcut: its name, the program path as a quoted Exec argument, the
// description as its comment and, unless empty, icon as its icon. A desktop reads back exactly
// these texts, whatever characters they hold, a value's leading form feed aside (the format has
// no escape for it).
[[nodiscard]] std::string FormatDesktopEntry(const TShortcut& shortcut,
                                             const std::string& icon = {});

}  // namespace tavrel::gtk
