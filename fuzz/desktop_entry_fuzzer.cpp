// The desktop entry on any name, comment and program path: read back the way a desktop reads it
// (GLib's key-file reader for the values, field codes and shell-like quoting for Exec), it gives
// the same three texts.
//
// Input: name and comment each end at a backslash followed by any other byte ("\\" stands for one
// backslash); the rest is the program path.
#include <fuzzer/FuzzedDataProvider.h>
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Require.h"
#include "gtk/GtkDesktopEntry.h"

namespace {

// Texts a desktop entry can carry at all: UTF-8 without NUL bytes. A key-file reader also drops
// a value's leading form feed, and the format has no escape for it.
bool Representable(const std::string& text, bool isValue) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return false;
  return !isValue || text.empty() || text.front() != '\f';
}

std::optional<std::string> ReadString(GKeyFile* file, const char* key) {
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* value = g_key_file_get_string(file, "Desktop Entry", key, &error);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

// The one argument of an Exec line: "%%" stands for a percent sign and no other field code may
// appear; the rest is split as a shell would.
std::optional<std::string> ExecArgument(const std::string& exec) {
  std::string line;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '%') {
      if (i + 1 == exec.size() || exec[i + 1] != '%')
        return std::nullopt;
      ++i;
    }
    line += exec[i];
  }
  gint argc = 0;
  g_auto(GStrv) argv = nullptr;
  if (!g_shell_parse_argv(line.c_str(), &argc, &argv, nullptr) || argc != 1)
    return std::nullopt;
  return std::string(argv[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  tavrel::TShortcut shortcut;
  shortcut.Name = input.ConsumeRandomLengthString();
  shortcut.Description = input.ConsumeRandomLengthString();
  shortcut.Target = input.ConsumeRemainingBytesAsString();
  if (!Representable(shortcut.Name, true) || !Representable(shortcut.Description, true) ||
      !Representable(shortcut.Target, false))
    return -1;  // not worth keeping in the corpus

  const std::string entry = tavrel::gtk::FormatDesktopEntry(shortcut);
  g_autoptr(GKeyFile) file = g_key_file_new();
  Require(g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr),
          "the entry is not a key file");

  gsize groupCount = 0;
  g_auto(GStrv) groups = g_key_file_get_groups(file, &groupCount);
  Require(groupCount == 1 && std::string_view(groups[0]) == "Desktop Entry", "the entry's group");
  gsize keyCount = 0;
  g_auto(GStrv) keys = g_key_file_get_keys(file, "Desktop Entry", &keyCount, nullptr);
  Require(keyCount == 4 && std::string_view(keys[0]) == "Type" &&
              std::string_view(keys[1]) == "Name" && std::string_view(keys[2]) == "Exec" &&
              std::string_view(keys[3]) == "Comment",
          "the entry's keys");

  Require(ReadString(file, "Type") == "Application", "Type");
  Require(ReadString(file, "Name") == shortcut.Name, "Name does not read back");
  Require(ReadString(file, "Comment") == shortcut.Description, "Comment does not read back");
  const auto exec = ReadString(file, "Exec");
  Require(exec.has_value(), "no Exec");
  Require(ExecArgument(*exec) == shortcut.Target, "Exec does not give back the program path");
  return 0;
}
