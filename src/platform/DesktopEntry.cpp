#include "platform/DesktopEntry.h"

namespace tavrel {

// Key-file libraries write and read string values but know nothing of Exec's own quoting and
// field codes, so those are done here.
std::string DesktopExecArgument(const std::string& path) {
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    else if (c == '%')
      quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace tavrel
