// Whatever a player names the program's file, it starts, shows the login page, names its windows
// "tavrel"/"Tavrel" for the desktop (which groups them and finds their icon by it) and makes a
// shortcut to itself.
#include <glib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/FieldProfile.h"
#include "harness/VirtualScreen.h"

namespace tavrel::e2e {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  std::string Name;  // the test's
  std::string File;  // the program file's
};

void PrintTo(const NameCase& c, std::ostream* out) {
  *out << c.Name;
}

// The program a desktop entry launches: its Exec value split as a desktop splits it.
std::string ExecutableOf(const fs::path& entry) {
  GKeyFile* file = g_key_file_new();
  std::string executable;
  if (g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr)) {
    gchar* exec = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, "Exec", nullptr);
    gchar** argv = nullptr;
    if (exec != nullptr && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
      executable = argv[0];
      g_strfreev(argv);
    }
    g_free(exec);
  }
  g_key_file_free(file);
  return executable;
}

class ProgramName : public E2eTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ProgramName, TheProgramStartsAndNamesItsWindowsTavrel) {
  const fs::path folder = sandbox_->Root() / "games";
  fs::create_directories(folder);
  const fs::path program = folder / GetParam().File;
  fs::copy_file(ProgramFile(121), program);
  fs::permissions(program, fs::perms::owner_all);

  StartFile(program);
  const Seen launcher = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(launcher.Held) << "the launcher is not shown; program " << program_->Status();
  EXPECT_TRUE(server_->WaitForRequest([](const Request& r) { return r.Path() == "/login/121"; }))
      << "the login page was not asked for";
  EXPECT_EQ(WindowClass(VirtualScreen::Shared().Display(), launcher.Last->Id),
            (std::pair<std::string, std::string>{"tavrel", "Tavrel"}));

  std::vector<fs::path> shortcuts;
  EXPECT_TRUE(WaitFor([&] {
    shortcuts.clear();
    for (const auto& entry : fs::directory_iterator{sandbox_->Desktop()}) {
      if (entry.path().extension() == ".desktop") {
        shortcuts.push_back(entry.path());
      }
    }
    return shortcuts.size() == 1;
  })) << shortcuts.size()
      << " shortcuts on the desktop";
  if (shortcuts.size() == 1) {
    EXPECT_EQ(ExecutableOf(shortcuts.front()), program.string()) << shortcuts.front();
  }
  EXPECT_EQ(program_->Status(), "running");
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProgramName,
    ::testing::Values(
        // A long name with a dot once made the engine end the program at its first page.
        NameCase{"LongWithADot", std::string(200, 'x') + ".bin"},
        NameCase{"LongestWithADot", std::string(250, 'x') + ".bin"},
        NameCase{"Dots", "tavrel.client.v2.bin"}, NameCase{"Spaces", "Tavrel Game 2.bin"},
        NameCase{"NonAscii", "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0 \xE5\xA1\x94.bin"},
        NameCase{"LeadingDash", "-tavrel.bin"}, NameCase{"OptionLike", "--help"}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace tavrel::e2e
