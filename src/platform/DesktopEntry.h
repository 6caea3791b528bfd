// The text of a desktop entry file, the shortcut format of the Linux desktop.
#pragma once

#include <string>

#include "platform/Services.h"

namespace tavrel {

// A launcher entry for the shortcut: its name, the program path as a quoted Exec argument, and
// the description as its comment. Every value is escaped so that a desktop reads back exactly
// these texts, whatever characters the path holds.
[[nodiscard]] std::string FormatDesktopEntry(const TShortcut& shortcut);

}  // namespace tavrel
