// The Debian package as a packager gets it: made from this build with cpack, unpacked with
// dpkg -x into the test's sandbox; it holds the program, a desktop entry for it and its icons,
// its dependencies are the libraries the program links, and the program it installs starts.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/E2eTest.h"

namespace tavrel::e2e {
namespace {

namespace fs = std::filesystem;

struct CommandResult {
  bool Ok = false;
  std::string Output;  // stdout and stderr, or why the command did not run
};

CommandResult RunCommand(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  g_autofree gchar* out = nullptr;
  g_autofree gchar* err = nullptr;
  g_autoptr(GError) error = nullptr;
  gint status = 0;
  CommandResult run;
  if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                    &err, &status, &error)) {
    run.Output = error->message;
    return run;
  }
  run.Ok = g_spawn_check_wait_status(status, nullptr);
  run.Output = std::string(out != nullptr ? out : "") + (err != nullptr ? err : "");
  return run;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class PackageTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    const fs::path out = sandbox_->Root() / "package";
    const CommandResult made = RunCommand(
        {TAVREL_CPACK_COMMAND, "-G", "DEB", "--config", TAVREL_CPACK_CONFIG, "-B", out.string()});
    ASSERT_TRUE(made.Ok) << "cpack failed:\n" << made.Output;
    for (const auto& entry : fs::directory_iterator(out)) {
      if (entry.path().extension() == ".deb") {
        deb_ = entry.path();
      }
    }
    ASSERT_FALSE(deb_.empty()) << "cpack made no .deb in " << out << ":\n" << made.Output;
    root_ = sandbox_->Root() / "root";
    const CommandResult unpacked = RunCommand({"dpkg", "-x", deb_.string(), root_.string()});
    ASSERT_TRUE(unpacked.Ok) << "dpkg -x failed:\n" << unpacked.Output;
  }

  fs::path deb_;
  fs::path root_;
};

TEST_F(PackageTest, HoldsTheProgramItsDesktopEntryAndIcons) {
  const fs::path program = root_ / "usr/bin/tavrel";
  struct stat info {};
  ASSERT_EQ(stat(program.c_str(), &info), 0) << "no " << program;
  EXPECT_TRUE(S_ISREG(info.st_mode) && (info.st_mode & S_IXOTH) != 0)
      << program << " is not an executable file";

  const fs::path entry = root_ / "usr/share/applications/tavrel.desktop";
  const std::string text = ReadText(entry);
  EXPECT_NE(text.find("\nExec=tavrel\n"), std::string::npos) << entry << ":\n" << text;
  EXPECT_NE(text.find("\nIcon=tavrel\n"), std::string::npos) << entry << ":\n" << text;
  const CommandResult valid = RunCommand({"desktop-file-validate", entry.string()});
  EXPECT_TRUE(valid.Ok) << valid.Output;

  for (const int size : {16, 32, 48, 256}) {
    const std::string dir = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon = root_ / "usr/share/icons/hicolor" / dir / "apps/tavrel.png";
    int width = 0;
    int height = 0;
    ASSERT_NE(gdk_pixbuf_get_file_info(icon.c_str(), &width, &height), nullptr)
        << "no readable picture " << icon;
    EXPECT_EQ(width, size) << icon;
    EXPECT_EQ(height, size) << icon;
  }

  const CommandResult depends = RunCommand({"dpkg-deb", "--field", deb_.string(), "Depends"});
  ASSERT_TRUE(depends.Ok) << depends.Output;
  // The libraries, the programs that confine the web processes, and a font for the Chinese
  // texts of the menus and the exit question, which a system with no such font shows as boxes.
  for (const char* package :
       {"libwebkit2gtk-4.1-0", "libgtk-3-0", "libsqlite3-0", "libc6", "bubblewrap",
        "xdg-dbus-proxy", "fonts-wqy-microhei | fonts-noto-cjk"}) {
    EXPECT_NE(depends.Output.find(package), std::string::npos)
        << "Depends lacks " << package << ": " << depends.Output;
  }
}

TEST_F(PackageTest, InstalledProgramShowsItsLauncher) {
  StartFile(root_ / "usr/bin/tavrel");
  const Seen launcher = WaitForWindow("Form1", [](const WindowState& window) {
    return window.Viewable && window.Width == 1134 && window.Height == 691;
  });
  EXPECT_TRUE(launcher.Held) << "launcher (role Form1): "
                             << (launcher.Last ? ::testing::PrintToString(*launcher.Last)
                                               : std::string{"no such window"})
                             << "; program " << program_->Status();
}

}  // namespace
}  // namespace tavrel::e2e
