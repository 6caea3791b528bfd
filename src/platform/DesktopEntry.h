// The Exec value of a desktop entry file, the shortcut format of the Linux desktop.
#pragma once

#include <string>

namespace tavrel {

// The program path as the one argument of an Exec value: always quoted, the four characters a
// shell-like reader treats specially inside quotes escaped, percent signs doubled so that none
// reads as a field code. A key-file writer still escapes the value as a whole.
[[nodiscard]] std::string DesktopExecArgument(const std::string& path);

}  // namespace tavrel
