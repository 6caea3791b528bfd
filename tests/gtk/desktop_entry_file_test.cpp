// The shortcut's desktop entry file as GLib's key-file writer makes it, read back the way a
// desktop reads it.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "gtk/GtkDesktopEntry.h"

namespace tavrel::gtk {
namespace {

// A shortcut of these texts; the icon is FormatDesktopEntry's own argument.
TShortcut Shortcut(std::string name, std::string target, std::string description) {
  return {.Name = std::move(name),
          .Target = std::move(target),
          .Description = std::move(description),
          .IconName = {},
          .IconPicture = {}};
}

TEST(DesktopEntryFile, HoldsTypeNameExecAndCommentInThatOrder) {
  EXPECT_EQ(FormatDesktopEntry(Shortcut("tavrel", "/opt/t a/tavrel", "/home/player/Desktop")),
            "[Desktop Entry]\nType=Application\nName=tavrel\nExec=\"/opt/t a/tavrel\"\n"
            "Comment=/home/player/Desktop\n");
}

// Line ends and backslashes are escaped; a tab inside a value needs no escape.
TEST(DesktopEntryFile, EscapesNameCommentAndExecAtValueLevel) {
  const TShortcut shortcut =
      Shortcut("Tav\\rel\n\"x\" 100% $y", "/tmp/a\\b\"c\nd", "line1\nline2\tx\r\\");
  EXPECT_EQ(FormatDesktopEntry(shortcut),
            "[Desktop Entry]\nType=Application\nName=Tav\\\\rel\\n\"x\" 100% $y\n"
            "Exec=\"/tmp/a\\\\\\\\b\\\\\"c\\nd\"\nComment=line1\\nline2\tx\\r\\\\\n");
}

TEST(DesktopEntryFile, KeepsLeadingSpacesOfNameAndComment) {
  EXPECT_EQ(FormatDesktopEntry(Shortcut(" tavrel", "/opt/t", "  /home/player/Desktop ")),
            "[Desktop Entry]\nType=Application\nName=\\stavrel\nExec=\"/opt/t\"\n"
            "Comment=\\s\\s/home/player/Desktop \n");
}

// The icon, a theme's name or a file's path, comes last; a path with spaces needs no quoting.
TEST(DesktopEntryFile, NamesTheIconWhenThereIsOne) {
  const TShortcut shortcut = Shortcut("tavrel", "/opt/t", "/home/player/Desktop");
  EXPECT_EQ(FormatDesktopEntry(shortcut, "tavrel"),
            "[Desktop Entry]\nType=Application\nName=tavrel\nExec=\"/opt/t\"\n"
            "Comment=/home/player/Desktop\nIcon=tavrel\n");
  EXPECT_EQ(FormatDesktopEntry(shortcut, "/home/p q/.local/share/tavrel/tavrel.png"),
            "[Desktop Entry]\nType=Application\nName=tavrel\nExec=\"/opt/t\"\n"
            "Comment=/home/player/Desktop\nIcon=/home/p q/.local/share/tavrel/tavrel.png\n");
}

TEST(DesktopEntryFile, EmptyNameAndCommentStillGiveEveryKey) {
  EXPECT_EQ(FormatDesktopEntry(Shortcut("", "/opt/t", "")),
            "[Desktop Entry]\nType=Application\nName=\nExec=\"/opt/t\"\nComment=\n");
}

// What a desktop reads: the values through the key-file reader, the Exec value with "%%" as a
// percent sign and split as a shell would.
TEST(DesktopEntryFile, ReadsBackAsWritten) {
  const TShortcut cases[] = {
      Shortcut(" tavrel", "/home/player/My Games/tavrel", "  /home/player/Desktop "),
      Shortcut("\ttab\tand\nnewline\r", "/tmp/a\"b`c`$d\\e'f", "\\s is not a space"),
      Shortcut("100% 玩家", "/tmp/100%/%u/%%", "comment # with ; and = and [x]"),
  };
  for (const TShortcut& shortcut : cases) {
    const std::string text = FormatDesktopEntry(shortcut);
    g_autoptr(GKeyFile) file = g_key_file_new();
    ASSERT_TRUE(
        g_key_file_load_from_data(file, text.c_str(), text.size(), G_KEY_FILE_NONE, nullptr))
        << text;
    const auto read = [&](const char* key) {
      g_autofree gchar* value = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
      return std::string(value ? value : "(none)");
    };
    EXPECT_EQ(read("Type"), "Application");
    EXPECT_EQ(read("Name"), shortcut.Name) << text;
    EXPECT_EQ(read("Comment"), shortcut.Description) << text;
    std::string exec;
    const std::string value = read("Exec");
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%')
        ++i;
      exec += value[i];
    }
    gint argc = 0;
    g_auto(GStrv) argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr)) << text;
    ASSERT_EQ(argc, 1) << text;
    EXPECT_EQ(std::string(argv[0]), shortcut.Target) << text;
  }
}

}  // namespace
}  // namespace tavrel::gtk
