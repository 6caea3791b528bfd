// The machine's services on Linux: shortcuts, folders, the clock and screen, the browsers' cache
// (the network adapters are in netbios_test.cpp).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/Sandbox.h"

// Last: it brings Xlib's macros.
#include "harness/Backend.h"

namespace tavrel::gtk {
namespace {

namespace fs = std::filesystem;

// The services are checked against what the system itself reports: the files they leave behind,
// GLib's folders, the program's link in /proc and the time that passes. Clearing the cache needs a
// real engine, so that test runs a browser form against the page server and uses the shared
// g_services, while the others make a GtkServices of their own.
TEST(Services, ShortcutsAreNeverWrittenOverOrThroughALink) {
  const e2e::Sandbox sandbox;
  const fs::path folder = sandbox.TempDir() / "services";
  fs::create_directories(folder);
  GtkServices services;
  const std::string path = (folder / "tavrel.desktop").string();
  EXPECT_FALSE(services.FileExists(path));
  EXPECT_TRUE(services.SaveShortcut({"Tavrel", "/opt/t a/tavrel", "desk", {}, {}}, path));
  EXPECT_TRUE(services.FileExists(path));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // Some desktops start such a file only if it is executable.
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  EXPECT_FALSE(services.SaveShortcut({"Other", "/x", "", {}, {}}, path));
  // Read after the refused save, so finding the first name shows that the file kept its content.
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Name=Tavrel\n"), std::string::npos);

  const std::string link = (folder / "link.desktop").string();
  const std::string target = (folder / "target").string();
  // The target does not exist, so an ordinary open for writing would follow the link and create
  // it; the check below shows that nothing did.
  fs::create_symlink(target, link);
  EXPECT_TRUE(services.FileExists(link)) << "a dangling link counts as a file";
  EXPECT_FALSE(services.SaveShortcut({"T", "/x", "", {}, {}}, link));
  EXPECT_FALSE(fs::exists(target));
  fs::remove_all(folder);
}

// The removal is the engine's, in its own time: each request hears when it is over, a second
// one while the first runs included, and what pages store for themselves is still there.
TEST_F(Backend, ClearingTheBrowserCacheKeepsWhatPagesStore) {
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/store"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/store")); }));
  // The last expression is the script's value, so v proves the storing worked before anything is
  // cleared. The max-age makes the cookie more than a session's.
  EXPECT_EQ(EvaluateNow(form.Browser,
                        "document.cookie = 'kept=1; max-age=3600'; localStorage.setItem('k', 'v');"
                        "localStorage.getItem('k')"),
            "v");
  std::vector<bool> outcomes;
  g_services->DeleteBrowserCache([&](bool removed) { outcomes.push_back(removed); });
  // Asked before the message loop runs again, so the first removal is still pending. Both
  // callbacks write to the local outcomes, so the test has to wait for both.
  g_services->DeleteBrowserCache([&](bool removed) { outcomes.push_back(removed); });
  EXPECT_TRUE(outcomes.empty()) << "the removal did not wait for the engine";
  ASSERT_TRUE(RunUntil([&] { return outcomes.size() == 2; }));
  EXPECT_EQ(outcomes, (std::vector<bool>{true, true}));

  form.Browser.Navigate(server.Url("/look"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/look")); }));
  EXPECT_EQ(EvaluateNow(form.Browser, "String(localStorage.getItem('k'))"), "v");
  // This path is first requested after the removal, so its header shows the cookies that survived.
  EXPECT_EQ(server.Requests("/look").at(0).Cookie, "kept=1");
}

TEST(Services, FoldersComeFromTheUsersXdgSettings) {
  GtkServices services;
  EXPECT_EQ(services.SpecialFolderPath(TSpecialFolder::Programs),
            std::string(g_get_user_data_dir()) + "/applications");
  EXPECT_EQ(services.SpecialFolderPath(TSpecialFolder::Startup),
            std::string(g_get_user_config_dir()) + "/autostart");
  EXPECT_TRUE(services.SpecialFolderPath(TSpecialFolder::Desktop).has_value());
  char self[4096];
  // readlink does not terminate the text, so the string is built from the length it returns.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
  EXPECT_EQ(services.ProgramPath(), std::string(self, static_cast<std::size_t>(n)));
  const std::uint32_t a = services.GetTickCount();
  g_usleep(20000);
  const std::uint32_t b = services.GetTickCount();
  // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF6 to 10 is 20.
  EXPECT_GE(b - a, 20U);
  EXPECT_LT(b - a, 1000U);
  const TRect screen = services.ScreenRect();
  // Expects a display of 1920 by 1080 on which no panel reserves space.
  EXPECT_EQ(screen, (TRect{0, 0, 1920, 1080}));
  EXPECT_EQ(services.WorkArea(), screen);
}

}  // namespace
}  // namespace tavrel::gtk
