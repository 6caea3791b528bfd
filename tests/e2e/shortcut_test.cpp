// The desktop shortcut as the player finds it: a desktop entry in the desktop folder that a
// desktop can launch, never replacing a file that is there already.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gdesktopappinfo.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "harness/E2eTest.h"

namespace tavrel::e2e {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in{path};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a desktop reads from an entry to show and launch it.
struct Entry {
  std::string Type;
  std::string Name;
  std::string Comment;
  std::string Executable;
};

std::optional<Entry> ReadEntry(const fs::path& path) {
  GKeyFile* file = g_key_file_new();
  std::optional<Entry> entry;
  if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    const auto text = [file](const char* key) {
      gchar* value = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
      std::string copy = value != nullptr ? value : "";
      g_free(value);
      return copy;
    };
    entry = Entry{text("Type"), text("Name"), text("Comment"), {}};
    // The program a desktop would run: Exec split into arguments the way GIO launches it.
    if (GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(file)) {
      gchar** argv = nullptr;
      if (g_shell_parse_argv(g_app_info_get_commandline(G_APP_INFO(info)), nullptr, &argv,
                             nullptr)) {
        entry->Executable = argv[0];
        g_strfreev(argv);
      }
      g_object_unref(info);
    }
  }
  g_key_file_free(file);
  return entry;
}

bool IsExecutable(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

struct ShortcutCase {
  std::string Name;
  int Channel;
  std::string DesktopFolder;  // below home; not "Desktop": named in the user's XDG folders
  std::string ExpectedFile;   // empty: no shortcut at all
  std::string ExpectedName;
};

void PrintTo(const ShortcutCase& shortcut, std::ostream* out) {
  *out << shortcut.Name;
}

class Shortcut : public E2eTest, public ::testing::WithParamInterface<ShortcutCase> {
 protected:
  // Starts the program and waits until the launcher is shown: the shortcut step has run by then.
  void StartAndWaitForLauncher(const fs::path& program) {
    StartFile(program);
    ASSERT_TRUE(WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; }).Held)
        << "the launcher (role Form1) is not shown; program " << program_->Status();
  }

  [[nodiscard]] std::vector<std::string> DesktopFiles(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator{folder}) {
      if (entry.path().extension() == ".desktop") {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  }
};

TEST_P(Shortcut, IsMadeOnTheDesktopAtStart) {
  const ShortcutCase& expected = GetParam();
  const fs::path desktop = sandbox_->Home() / expected.DesktopFolder;
  fs::create_directories(desktop);
  if (expected.DesktopFolder != "Desktop") {
    std::ofstream{sandbox_->ConfigHome() / "user-dirs.dirs"} << "XDG_DESKTOP_DIR=\"$HOME/"
                                                             << expected.DesktopFolder << "\"\n";
  }

  StartAndWaitForLauncher(ProgramFile(expected.Channel));

  if (expected.ExpectedFile.empty()) {
    EXPECT_TRUE(DesktopFiles(desktop).empty())
        << "a shortcut was made: " << ::testing::PrintToString(DesktopFiles(desktop));
    return;
  }
  EXPECT_EQ(DesktopFiles(desktop), std::vector<std::string>{expected.ExpectedFile});
  const fs::path file = desktop / expected.ExpectedFile;
  const auto entry = ReadEntry(file);
  ASSERT_TRUE(entry) << file << " is not a desktop entry:\n" << Contents(file);
  EXPECT_EQ(entry->Type, "Application");
  EXPECT_EQ(entry->Name, expected.ExpectedName);
  EXPECT_EQ(entry->Executable, fs::canonical(ProgramFile(expected.Channel)).string())
      << Contents(file);
  EXPECT_EQ(entry->Comment, desktop.string());
  EXPECT_TRUE(IsExecutable(file)) << "a desktop launches only an executable entry";
}

INSTANTIATE_TEST_SUITE_P(Builds, Shortcut,
                         ::testing::Values(
                             // Named after the program's file, which has no extension to drop.
                             ShortcutCase{"NamedAfterTheProgram", 121, "Desktop",
                                          "tavrel_e2e_121.desktop", "tavrel_e2e_121"},
                             ShortcutCase{"Channel116UsesTheGameTitle", 116, "Desktop",
                                          "Tavrel.desktop", "Tavrel"},
                             ShortcutCase{"Channel40MakesNone", 40, "Desktop", "", ""},
                             ShortcutCase{"InTheUsersOwnDesktopFolder", 121, "Schreibtisch",
                                          "tavrel_e2e_121.desktop", "tavrel_e2e_121"}),
                         [](const auto& info) { return info.param.Name; });

using ShortcutKept = Shortcut;

TEST_F(ShortcutKept, AnExistingFileIsLeftAsItIs) {
  const fs::path file = sandbox_->Desktop() / "tavrel_e2e_121.desktop";
  const std::string mine = "[Desktop Entry]\nType=Link\nName=Mine\nURL=file:///\n";
  std::ofstream{file} << mine;

  StartAndWaitForLauncher(ProgramFile(121));

  EXPECT_EQ(Contents(file), mine);
  EXPECT_FALSE(IsExecutable(file));
  EXPECT_EQ(DesktopFiles(sandbox_->Desktop()), std::vector<std::string>{file.filename()});
}

TEST_F(ShortcutKept, NoneIsMadeForAProgramOnTheDesktop) {
  const fs::path copy = sandbox_->Desktop() / "tavrel_e2e_121";
  fs::copy_file(ProgramFile(121), copy);

  StartAndWaitForLauncher(copy);

  EXPECT_TRUE(DesktopFiles(sandbox_->Desktop()).empty())
      << ::testing::PrintToString(DesktopFiles(sandbox_->Desktop()));
}

// --- Icon -----------------------------------------------------------------------------------

std::string IconOf(const fs::path& entry) {
  GKeyFile* file = g_key_file_new();
  std::string icon = "(no Icon key)";
  if (g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr)) {
    if (gchar* value = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, "Icon", nullptr)) {
      icon = value;
      g_free(value);
    }
  }
  g_key_file_free(file);
  return icon;
}

// The program's picture at its size, or 0 × 0 where the file is no picture.
std::pair<int, int> PictureSize(const fs::path& file) {
  int width = 0;
  int height = 0;
  if (gdk_pixbuf_get_file_info(file.c_str(), &width, &height) == nullptr) {
    return {0, 0};
  }
  return {width, height};
}

using ShortcutIcon = Shortcut;

// Installed (here in the player's own icon theme folder), the shortcut names the theme's icon,
// which every desktop finds.
TEST_F(ShortcutIcon, NamesTheInstalledIcon) {
  const fs::path theme = sandbox_->DataHome() / "icons/hicolor/48x48/apps";
  fs::create_directories(theme);
  fs::copy_file(TAVREL_E2E_ICON_DIR "/48x48/apps/tavrel.png", theme / "tavrel.png");

  StartAndWaitForLauncher(ProgramFile(121));

  const fs::path entry = sandbox_->Desktop() / "tavrel_e2e_121.desktop";
  EXPECT_EQ(IconOf(entry), "tavrel") << Contents(entry);
  EXPECT_FALSE(fs::exists(sandbox_->DataHome() / "tavrel/tavrel.png"))
      << "the program copied its picture although its icon is installed";
}

// Not installed, the program names a copy of its own picture in its data folder, written once.
TEST_F(ShortcutIcon, NamesTheProgramsOwnPictureWhereNoIconIsInstalled) {
  StartAndWaitForLauncher(ProgramFile(121));

  const fs::path entry = sandbox_->Desktop() / "tavrel_e2e_121.desktop";
  const fs::path picture = sandbox_->DataHome() / "tavrel/tavrel.png";
  EXPECT_EQ(IconOf(entry), picture.string()) << Contents(entry);
  EXPECT_EQ(PictureSize(picture), (std::pair<int, int>{64, 64})) << picture;

  // The player removes the shortcut and replaces the picture: the next start names the player's
  // picture again and leaves it as it is.
  fs::remove(entry);
  const std::string players = Contents(TAVREL_E2E_ICON_DIR "/48x48/apps/tavrel.png");
  fs::remove(picture);
  std::ofstream{picture, std::ios::binary} << players;
  StartAndWaitForLauncher(ProgramFile(121));
  EXPECT_EQ(IconOf(entry), picture.string()) << Contents(entry);
  EXPECT_EQ(Contents(picture), players) << "the program replaced the picture at " << picture;
}

// Where no picture can be written (a folder in its place), the shortcut names none rather than a
// missing file.
TEST_F(ShortcutIcon, NamesNoMissingFile) {
  fs::create_directories(sandbox_->DataHome() / "tavrel/tavrel.png");

  StartAndWaitForLauncher(ProgramFile(121));

  const fs::path entry = sandbox_->Desktop() / "tavrel_e2e_121.desktop";
  EXPECT_EQ(IconOf(entry), "(no Icon key)") << Contents(entry);
}

}  // namespace
}  // namespace tavrel::e2e
