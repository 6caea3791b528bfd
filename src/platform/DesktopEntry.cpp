#include "platform/DesktopEntry.h"

#include <string_view>

namespace tavrel {

namespace {

// Escapes of a string value: a reader turns them back before anything else. A reader also drops
// the spaces at the start of a value, so a leading one is written as its escape.
std::string EscapeValue(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::string_view rest = text;
  if (rest.starts_with(' ')) {
    out += "\\s";
    rest.remove_prefix(1);
  }
  for (const char c : rest) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One Exec argument: always quoted, so spaces and reserved characters need no thought; inside the
// quotes the four characters a shell-like reader treats specially are escaped. Percent signs are
// doubled, or a reader would take them for field codes.
std::string ExecArgument(const std::string& path) {
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (const char c : EscapeValue(quoted)) {
    out += c;
    if (c == '%')
      out += '%';
  }
  return out;
}

}  // namespace

std::string FormatDesktopEntry(const TShortcut& shortcut) {
  return "[Desktop Entry]\nType=Application\nName=" + EscapeValue(shortcut.Name) +
         "\nExec=" + ExecArgument(shortcut.Target) +
         "\nComment=" + EscapeValue(shortcut.Description) + "\n";
}

}  // namespace tavrel
