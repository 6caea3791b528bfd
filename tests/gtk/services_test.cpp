// The machine's services on Linux: shortcuts, folders, the clock and screen, the browsers' cache,
// the network adapters.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gtk/Netbios.h"
#include "harness/Sandbox.h"

// Last: it brings Xlib's macros.
#include "harness/Backend.h"

namespace tavrel::gtk {
namespace {

namespace fs = std::filesystem;

TEST(Services, ShortcutsAreNeverWrittenOverOrThroughALink) {
  const e2e::Sandbox sandbox;
  const fs::path folder = sandbox.TempDir() / "services";
  fs::create_directories(folder);
  GtkServices services;
  const std::string path = (folder / "tavrel.desktop").string();
  EXPECT_FALSE(services.FileExists(path));
  EXPECT_TRUE(services.SaveShortcut({"Tavrel", "/opt/t a/tavrel", "desk"}, path));
  EXPECT_TRUE(services.FileExists(path));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  EXPECT_FALSE(services.SaveShortcut({"Other", "/x", ""}, path));
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Name=Tavrel\n"), std::string::npos);

  const std::string link = (folder / "link.desktop").string();
  const std::string target = (folder / "target").string();
  fs::create_symlink(target, link);
  EXPECT_TRUE(services.FileExists(link)) << "a dangling link counts as a file";
  EXPECT_FALSE(services.SaveShortcut({"T", "/x", ""}, link));
  EXPECT_FALSE(fs::exists(target));
  fs::remove_all(folder);
}

TEST_F(Backend, ClearingTheBrowserCacheKeepsTheCookies) {
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/store"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/store")); }));
  EXPECT_EQ(EvaluateNow(form.Browser,
                        "document.cookie = 'kept=1; max-age=3600'; localStorage.setItem('k', 'v');"
                        "localStorage.getItem('k')"),
            "v");
  g_services->DeleteBrowserCache();
  // The removal runs in the engine's own time; each look is a new page.
  int looks = 0;
  ASSERT_TRUE(RunUntil([&] {
    const std::string page = "/look" + std::to_string(++looks);
    form.Browser.Navigate(server.Url(page));
    if (!RunUntil([&] { return form.Logged("document " + server.Url(page)); }))
      return false;
    return EvaluateNow(form.Browser, "String(localStorage.getItem('k'))") == "null";
  }));
  EXPECT_EQ(server.Requests("/look" + std::to_string(looks)).at(0).Cookie, "kept=1");
}

TEST(Services, FoldersComeFromTheUsersXdgSettings) {
  GtkServices services;
  EXPECT_EQ(services.SpecialFolderPath(TSpecialFolder::Programs),
            std::string(g_get_user_data_dir()) + "/applications");
  EXPECT_EQ(services.SpecialFolderPath(TSpecialFolder::Startup),
            std::string(g_get_user_config_dir()) + "/autostart");
  EXPECT_TRUE(services.SpecialFolderPath(TSpecialFolder::Desktop).has_value());
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
  EXPECT_EQ(services.ProgramPath(), std::string(self, static_cast<std::size_t>(n)));
  const std::uint32_t a = services.GetTickCount();
  g_usleep(20000);
  const std::uint32_t b = services.GetTickCount();
  EXPECT_GE(b - a, 20U);
  EXPECT_LT(b - a, 1000U);
  const TRect screen = services.ScreenRect();
  EXPECT_EQ(screen, (TRect{0, 0, 1920, 1080}));
  EXPECT_EQ(services.WorkArea(), screen);
}

void WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream(file) << text << "\n";
}

void Interface(const fs::path& root, const std::string& name, int index, int type, int length,
               const std::string& address, const std::string& flags = "0x1003") {
  fs::create_directories(root / name);
  WriteFile(root / name / "ifindex", std::to_string(index));
  WriteFile(root / name / "type", std::to_string(type));
  WriteFile(root / name / "addr_len", std::to_string(length));
  WriteFile(root / name / "address", address);
  WriteFile(root / name / "flags", flags);
}

TEST(Netbios, ListsInterfacesWithSixByteAddressesInIndexOrderLoopbackLeftOut) {
  const e2e::Sandbox sandbox;
  const fs::path root = sandbox.TempDir() / "net";
  Interface(root, "lo", 1, 772, 6, "00:00:00:00:00:00", "0x9");
  Interface(root, "wlan0", 3, 1, 6, "aa:bb:cc:dd:ee:0f");
  Interface(root, "eth0", 2, 1, 6, "00:00:00:00:00:00");
  Interface(root, "tun0", 4, 65534, 0, "");
  Interface(root, "ib0", 5, 32, 20, "80:00:00:48:fe:80:00:00:00:00:00:00:00:00:00:00:00:00:00:01");
  Interface(root, "loopy", 6, 1, 6, "01:02:03:04:05:06", "0x9");
  const auto adapters = ListAdapters(root.string());
  ASSERT_EQ(adapters.size(), 2U);
  EXPECT_EQ(adapters[0], (HardwareAddress{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(adapters[1], (HardwareAddress{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x0f}));
  fs::remove_all(root);

  std::uint8_t lanas[kLanaEnumSize] = {};
  TNcb enumerate;
  enumerate.ncb_command = NCBENUM;
  enumerate.ncb_buffer = lanas;
  enumerate.ncb_length = sizeof lanas;
  EXPECT_EQ(RunAdapterCommand(enumerate, adapters), NRC_GOODRET);
  EXPECT_EQ(lanas[0], 2);
  EXPECT_EQ(lanas[1], 0);
  EXPECT_EQ(lanas[2], 1);

  std::uint8_t status[kAdapterStatusSize] = {};
  TNcb astat;
  astat.ncb_command = NCBASTAT;
  astat.ncb_lana_num = 1;
  astat.ncb_callname[0] = '*';
  astat.ncb_buffer = status;
  astat.ncb_length = sizeof status;
  EXPECT_EQ(RunAdapterCommand(astat, adapters), NRC_GOODRET);
  EXPECT_EQ(status[0], 0xaa);
  EXPECT_EQ(status[5], 0x0f);
  astat.ncb_lana_num = 2;
  EXPECT_NE(RunAdapterCommand(astat, adapters), NRC_GOODRET);
  astat.ncb_lana_num = 0;
  astat.ncb_callname[0] = 'X';
  EXPECT_NE(RunAdapterCommand(astat, adapters), NRC_GOODRET);
  TNcb reset;
  reset.ncb_command = NCBRESET;
  EXPECT_EQ(RunAdapterCommand(reset, adapters), NRC_GOODRET);
  TNcb other;
  other.ncb_command = 0x7F;
  EXPECT_NE(RunAdapterCommand(other, adapters), NRC_GOODRET);
}

}  // namespace
}  // namespace tavrel::gtk
