/*
 * Collects the shortcut's fields as string keys of one group in an in-memory GLib key file, then
 * returns that file serialised as text.
 */
#include "gtk/GtkDesktopEntry.h"

#include <glib.h>

#include "gtk/GLibHandles.h"
#include "platform/DesktopEntry.h"

namespace tavrel::gtk {

std::string FormatDesktopEntry(const TShortcut& shortcut, const std::string& icon) {
  const KeyFilePtr file{g_key_file_new()};
  const auto set = [&](const char* key, const std::string& value) {
    // The string setter escapes newlines and backslashes, so a multi-line description stays one
    // entry; c_str() ends a value at its first NUL.
    g_key_file_set_string(file.get(), G_KEY_FILE_DESKTOP_GROUP, key, value.c_str());
  };
  set(G_KEY_FILE_DESKTOP_KEY_TYPE, G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
  set(G_KEY_FILE_DESKTOP_KEY_NAME, shortcut.Name);
  set(G_KEY_FILE_DESKTOP_KEY_EXEC, DesktopExecArgument(shortcut.Target));
  set(G_KEY_FILE_DESKTOP_KEY_COMMENT, shortcut.Description);
  if (!icon.empty())
    set(G_KEY_FILE_DESKTOP_KEY_ICON, icon);
  gsize length = 0;
  // GLib documents that this call never reports an error, hence the null.
  const OwnedString text{g_key_file_to_data(file.get(), &length, nullptr)};
  return {text.get(), length};
}

}  // namespace tavrel::gtk
