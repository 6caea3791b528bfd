// The tray icon through Shell_NotifyIcon and its menu through TrackPopupMenu, against the real
// notification area (under Wine in the test command: trayer, the XEmbed tray Wine docks into,
// where Wine's own icon window takes the clicks and tells the program).
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Artwork.h"

namespace tavrel::win32 {
namespace {

struct Search {
  const wchar_t* Class;
  HWND Found = nullptr;
};

BOOL CALLBACK FindInTree(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  if (wcscmp(name, search->Class) == 0 && IsWindowVisible(window)) {
    search->Found = window;
    return FALSE;
  }
  EnumChildWindows(window, FindInTree, data);
  return search->Found == nullptr;
}

// The window the desktop shows our icon in, found by the class Wine gives it (Windows itself
// draws icons without a window of their own).
HWND TrayIconWindow() {
  Search search{L"__winex11_tray_icon"};
  EnumWindows(FindInTree, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// Chooses the menu's entry a number of steps down, from a timer that runs in the menu's loop.
int g_steps = 0;
void CALLBACK ChooseEntry(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu))
    return;
  KillTimer(nullptr, timer);
  for (int i = 0; i < g_steps; ++i)
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
}

class TrayTest : public testing::Test {
 protected:
  TrayTest() {
    tray.Icon = artwork::kGameTrayIcon;
    tray.PopupMenu = &menu;
    menu.Add(refresh);
    menu.Add(hidden);
    menu.Add(exit);
    tray.CreatePeers(platform.Toolkit);
    menu.CreatePeers(platform.Toolkit);
  }
  Win32Platform platform;
  TTrayIcon tray;
  TPopupMenu menu{"PopupMenu1"};
  TMenuItem refresh{"N1", "刷新", "F5"};
  TMenuItem hidden{"N2", "隐藏", "", false};
  TMenuItem exit{"N7", "退出"};
};

TEST_F(TrayTest, IconIsAddedClickedAndDeleted) {
  ASSERT_TRUE(tray.Available());
  int clicks = 0;
  tray.OnClick = [&](TTrayIcon*) { ++clicks; };
  tray.SetVisible(true);
  HWND icon = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (icon = TrayIconWindow()) != nullptr; }))
      << "the icon did not reach the notification area";

  PostMessageW(icon, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  PostMessageW(icon, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  EXPECT_TRUE(PumpUntil([&] { return clicks == 1; })) << "the click was not reported";

  tray.SetVisible(false);
  EXPECT_TRUE(PumpUntil([] { return TrayIconWindow() == nullptr; })) << "the icon stayed";
  // Shown again, as after a hide to the tray and back.
  tray.SetVisible(true);
  EXPECT_TRUE(PumpUntil([] { return TrayIconWindow() != nullptr; }));
}

TEST_F(TrayTest, RightClickShowsTheMenuWithoutHiddenEntries) {
  std::vector<std::string> chosen;
  for (TMenuItem* item : {&refresh, &hidden, &exit})
    item->OnClick = [&](TMenuItem* clicked) { chosen.push_back(clicked->Name); };
  tray.SetVisible(true);
  HWND icon = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (icon = TrayIconWindow()) != nullptr; }));

  // Down twice past the first entry: the hidden one is not in the menu, so the third is chosen.
  g_steps = 2;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, ChooseEntry);
  PostMessageW(icon, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
  PostMessageW(icon, WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
  EXPECT_TRUE(PumpUntil([&] { return !chosen.empty(); })) << "no entry was chosen";
  KillTimer(nullptr, timer);
  EXPECT_EQ(chosen, std::vector<std::string>{"N7"});
}

TEST_F(TrayTest, MenuAtAPointReportsTheChosenEntry) {
  std::vector<std::string> chosen;
  refresh.OnClick = [&](TMenuItem* clicked) { chosen.push_back(clicked->Name); };
  g_steps = 1;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, ChooseEntry);
  menu.Popup(200, 200);  // returns when the menu closes
  KillTimer(nullptr, timer);
  EXPECT_EQ(chosen, std::vector<std::string>{"N1"});
}

}  // namespace
}  // namespace tavrel::win32
