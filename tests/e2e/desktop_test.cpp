// The program on a player's real desktop, beyond a bare X server: the tray it finds there (a
// StatusNotifierWatcher on the session bus, an XEmbed tray, or none), close requests from the
// desktop, and a Wayland session.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "harness/Artwork.h"
#include "harness/E2eTest.h"
#include "harness/GamePages.h"
#include "harness/TrayHosts.h"

namespace tavrel::e2e {
namespace {

const std::string kGamePath = "/game/121/start";

std::string Describe(const std::optional<WindowState>& window) {
  return window ? ::testing::PrintToString(*window) : std::string{"no such window"};
}

// A test whose login page launches the game at once; RunGame waits until the game page shows.
class GameOnTheDesktop : public E2eTest {
 protected:
  // The game window once its page shows.
  WindowState RunGame(int channel = 121) {
    return LaunchGame(kGamePath, GamePage("Tavrel"), channel, kGamePageColour)
        .value_or(WindowState{});
  }

  // F9 typed into the game page, as the player does.
  void PressF9In(const WindowState& game) {
    const ScreenPoint centre = GamePageCentre(game);
    x_->Click(centre.X, centre.Y);
    x_->PressKeys({"F9"});
  }

  [[nodiscard]] bool GameShown() {
    const auto game = x_->FindWindow(program_->Pid(), "Form2");
    return game && game->Viewable;
  }

  [[nodiscard]] bool EndsWithZero() {
    return WaitFor([&] { return program_->Exited(); }) && program_->ExitCode() == 0;
  }
};

// --- Tray
// -----------------------------------------------------------------------------------------

struct TrayCase {
  std::string Name;
  int Channel;
  std::vector<std::string> MenuLabels;
};

void PrintTo(const TrayCase& c, std::ostream* out) {
  *out << c.Name;
}

class StatusNotifierTray : public GameOnTheDesktop,
                           public ::testing::WithParamInterface<TrayCase> {};

// KDE Plasma, GNOME with the AppIndicator extension and most panels: the icon is an item on the
// session bus with the program's picture, title and menu; a click brings the window back.
// Minimising the window puts nothing in the tray.
TEST_P(StatusNotifierTray, F9HidesToAnItemThatBringsTheWindowBackAndEndsTheGame) {
  std::unique_ptr<StatusNotifierWatcher> watcher = StartTrayWatcher();
  ASSERT_TRUE(watcher);
  IconifyRequests iconify{*x_};
  const WindowState game = RunGame(GetParam().Channel);
  ASSERT_FALSE(HasFailure());
  // The title bar's minimise button.
  x_->Click(game.Left + game.Width - 2 - 5 - 124 + 31 + 15, game.Top + 2 + 15);
  ASSERT_TRUE(WaitFor([&] {
    const auto asked = iconify.Windows();
    return std::find(asked.begin(), asked.end(), game.Id) != asked.end();
  })) << "the minimise button did not ask for the window to be minimised";
  EXPECT_TRUE(watcher->Registrations().empty()) << "minimising put an icon in the tray";

  PressF9In(game);
  ASSERT_TRUE(WaitFor([&] { return !GameShown() && watcher->LiveItems().size() == 1; }))
      << "after F9 the game window is " << (GameShown() ? "shown" : "hidden") << " and "
      << watcher->LiveItems().size() << " items are on the bus";
  const std::string item = watcher->LiveItems().front();
  EXPECT_EQ(watcher->StringProperty(item, "Title"), "Tavrel");
  EXPECT_EQ(watcher->StringProperty(item, "Status"), "Active");
  const auto sizes = watcher->IconPixmapSizes(item);
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair<int, int>{16, 16}), sizes.end())
      << "the item has no 16 x 16 picture";
  EXPECT_EQ(watcher->MenuLabels(item), GetParam().MenuLabels);

  ASSERT_TRUE(watcher->Activate(item)) << "the item does not answer a click";
  EXPECT_TRUE(WaitFor([&] { return GameShown() && watcher->LiveItems().empty(); }))
      << "after a click on the item the game window is " << (GameShown() ? "shown" : "hidden")
      << " and " << watcher->LiveItems().size() << " items are on the bus";

  // Hidden again, the tray menu's exit ends the game.
  PressF9In(game);
  ASSERT_TRUE(WaitFor([&] { return !GameShown() && watcher->LiveItems().size() == 1; }))
      << "F9 does not hide the window to the tray a second time";
  const bool answered =
      watcher->ClickMenuItem(watcher->LiveItems().front(), GetParam().MenuLabels.front());
  EXPECT_TRUE(EndsWithZero()) << "after the tray menu's exit the program " << program_->Status()
                              << (answered ? "" : " (the menu did not answer)");
}

INSTANTIATE_TEST_SUITE_P(Channels, StatusNotifierTray,
                         ::testing::Values(TrayCase{"Simplified", 121, {"退出", "打开"}},
                                           TrayCase{"Traditional974", 974, {"退出", "打開"}}),
                         [](const auto& info) { return info.param.Name; });

using StatusNotifierTrayGone = GameOnTheDesktop;

// A panel that goes away while the window is in its tray must not strand the player: the window
// comes back.
TEST_F(StatusNotifierTrayGone, TheWindowComesBackWhenTheWatcherGoes) {
  std::unique_ptr<StatusNotifierWatcher> watcher = StartTrayWatcher();
  ASSERT_TRUE(watcher);
  const WindowState game = RunGame();
  ASSERT_FALSE(HasFailure());
  PressF9In(game);
  ASSERT_TRUE(WaitFor([&] { return !GameShown() && watcher->LiveItems().size() == 1; }))
      << "F9 does not hide the window to the tray";
  watcher.reset();
  EXPECT_TRUE(WaitFor([&] { return GameShown(); }))
      << "the game window stays hidden with no tray to come back from";
  EXPECT_EQ(program_->Status(), "running");
}

using StatusNotifierTrayOnAStuckBus = GameOnTheDesktop;

// A session bus that stops answering (a hung daemon) must not freeze the window nor strand the
// player: F9 hides the window at once, and with the item unable to get onto the bus the window
// comes back. Once the bus answers again, F9 hides to the tray as before.
TEST_F(StatusNotifierTrayOnAStuckBus, F9HidesAtOnceAndTheWindowComesBack) {
  std::unique_ptr<StatusNotifierWatcher> watcher = StartTrayWatcher();
  ASSERT_TRUE(watcher);
  const pid_t bus = desktop_parts_.back()->Pid();
  const WindowState game = RunGame();
  ASSERT_FALSE(HasFailure());

  // The bus goes on again however the test ends, so the desktop's parts can be ended.
  struct StoppedProcess {
    pid_t Pid;
    ~StoppedProcess() { kill(Pid, SIGCONT); }
  };
  ASSERT_EQ(kill(bus, SIGSTOP), 0);
  const StoppedProcess stopped{bus};
  PressF9In(game);
  EXPECT_TRUE(WaitFor([&] { return !GameShown(); }))
      << "F9 does not hide the game window while the bus does not answer";
  EXPECT_TRUE(WaitFor([&] { return GameShown(); }))
      << "the game window stays hidden with its icon unable to reach the tray";
  EXPECT_EQ(program_->Status(), "running");

  ASSERT_EQ(kill(bus, SIGCONT), 0);
  PressF9In(game);
  ASSERT_TRUE(WaitFor([&] { return !GameShown() && watcher->LiveItems().size() == 1; }))
      << "after the bus answers again F9 leaves the game window "
      << (GameShown() ? "shown" : "hidden") << " with " << watcher->LiveItems().size()
      << " items on the bus";
  ASSERT_TRUE(watcher->Activate(watcher->LiveItems().front()))
      << "the item does not answer a click";
  EXPECT_TRUE(WaitFor([&] { return GameShown(); }))
      << "a click on the item does not bring the game window back";
}

using XEmbedTray = GameOnTheDesktop;

// Desktops with an XEmbed tray only: the icon is embedded in it; a click on it brings the window
// back, and its menu ends the game.
TEST_F(XEmbedTray, F9HidesToAnEmbeddedIconThatBringsTheWindowBackAndEndsTheGame) {
  const pid_t tray = StartXEmbedTray().Pid();
  ASSERT_FALSE(HasFailure());
  const WindowState game = RunGame();
  ASSERT_FALSE(HasFailure());
  const auto embedded = [&]() -> std::optional<WindowState> {
    for (const WindowState& panel : x_->WindowsOf(tray)) {
      for (const WindowState& icon : x_->WindowsOfInside(program_->Pid(), panel.Id)) {
        if (icon.Viewable) {
          return icon;
        }
      }
    }
    return std::nullopt;
  };
  EXPECT_FALSE(embedded()) << "the tray icon shows while the window does";
  // Where the player sees the icon: the middle of its picture, drawn whole in its window. The
  // tray maps an icon's window before it has laid it out; a click then lands on the tray.
  const Picture art("sizes/game/tray/16.png");
  ASSERT_TRUE(art.pixbuf) << "the build has no 16-pixel tray icon";
  const auto icon_seen = [&]() -> std::optional<Point> {
    const std::optional<WindowState> icon = embedded();
    if (!icon) {
      return std::nullopt;
    }
    const auto at = FindPicture(art, x_->Capture(icon->Left, icon->Top, icon->Width, icon->Height));
    if (!at) {
      return std::nullopt;
    }
    return Point{icon->Left + at->X + art.Width() / 2, icon->Top + at->Y + art.Height() / 2};
  };

  PressF9In(game);
  std::optional<Point> seen;
  ASSERT_TRUE(WaitFor([&] {
    seen = icon_seen();
    return !GameShown() && seen;
  })) << "after F9 the game window is "
      << (GameShown() ? "shown" : "hidden") << " and the icon is "
      << (embedded() ? "in the tray but not drawn whole" : "not in the tray");

  x_->Click(seen->X, seen->Y);
  EXPECT_TRUE(WaitFor([&] { return GameShown() && !embedded(); }))
      << "after a click on the icon the game window is " << (GameShown() ? "shown" : "hidden");

  PressF9In(game);
  ASSERT_TRUE(WaitFor([&] {
    seen = icon_seen();
    return !GameShown() && seen;
  })) << "F9 does not hide the window to the tray a second time";
  // The icon's menu, opened with the right button; its first entry is the exit.
  x_->Click(seen->X, seen->Y, 3);
  ASSERT_TRUE(WaitFor([&] {
    for (const WindowState& w : x_->WindowsOf(program_->Pid())) {
      if (w.OverrideRedirect && w.Viewable) {
        return true;
      }
    }
    return false;
  })) << "the icon's menu does not open";
  x_->PressKeys({"Down"});
  x_->PressKeys({"Return"});
  EXPECT_TRUE(EndsWithZero()) << "after the tray menu's exit the program " << program_->Status();
}

// An XEmbed tray that goes away while the window is in it must not strand the player: the window
// comes back.
TEST_F(XEmbedTray, TheWindowComesBackWhenTheTrayGoes) {
  Program& tray = StartXEmbedTray();
  ASSERT_FALSE(HasFailure());
  const pid_t tray_pid = tray.Pid();
  const WindowState game = RunGame();
  ASSERT_FALSE(HasFailure());
  PressF9In(game);
  ASSERT_TRUE(WaitFor([&] {
    if (GameShown()) {
      return false;
    }
    for (const WindowState& panel : x_->WindowsOf(tray_pid)) {
      for (const WindowState& icon : x_->WindowsOfInside(program_->Pid(), panel.Id)) {
        if (icon.Viewable) {
          return true;
        }
      }
    }
    return false;
  })) << "F9 does not hide the window to the tray";
  tray.Kill();
  EXPECT_TRUE(WaitFor([&] { return GameShown(); }))
      << "the game window stays hidden with no tray to come back from";
  EXPECT_EQ(program_->Status(), "running");
}

// Nor a tray that ends before the program has seen the icon go into it: a hung panel that is
// killed, or a busy program that reads of the icon's move in and of the tray's end together. The
// icon's window has no trip back out of the tray to tell of it; the tray's selection still does.
TEST_F(XEmbedTray, TheWindowComesBackWhenTheTrayGoesBeforeTakingTheIcon) {
  Program& tray = StartXEmbedTray();
  ASSERT_FALSE(HasFailure());
  const WindowState game = RunGame();
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(kill(tray.Pid(), SIGSTOP), 0);
  PressF9In(game);
  ASSERT_TRUE(WaitFor([&] { return !GameShown(); })) << "F9 does not hide the game window";
  ASSERT_EQ(kill(tray.Pid(), SIGKILL), 0);
  tray.Kill();
  EXPECT_TRUE(WaitFor([&] { return GameShown(); }))
      << "the game window stays hidden with no tray to come back from";
  EXPECT_EQ(program_->Status(), "running");
}

using NoTray = GameOnTheDesktop;

// GNOME without extensions, and other desktops without a notification area: hiding would leave
// the player no way back, so F9 minimises the window and no icon is shown.
TEST_F(NoTray, F9MinimisesTheWindowAndShowsNoIcon) {
  const std::string address = StartSessionBus();
  ASSERT_FALSE(HasFailure());
  IconifyRequests iconify{*x_};
  const WindowState game = RunGame();
  ASSERT_FALSE(HasFailure());
  PressF9In(game);
  EXPECT_TRUE(WaitFor([&] {
    for (const XWindow window : iconify.Windows()) {
      if (window == game.Id) {
        return true;
      }
    }
    return false;
  })) << "the game window did not ask to be minimised";
  // No window manager runs here to carry the request out: the window is still mapped, never
  // withdrawn as a hidden window is, and nothing of the program went into a tray.
  EXPECT_TRUE(GameShown()) << "the game window was hidden with no tray to come back from";
  EXPECT_FALSE(x_->SelectionOwned("_NET_SYSTEM_TRAY_S0"));
  EXPECT_EQ(program_->Status(), "running");
}

// --- Close requests ----------------------------------------------------------------------------

using DesktopClose = GameOnTheDesktop;

// Alt+F4 or a window manager's close button on the running game asks whether to end the game;
// "no" keeps it, "yes" ends the program with exit code 0.
TEST_F(DesktopClose, OnTheGameWindowAsksAndEndsOnlyOnYes) {
  const WindowState game = RunGame();
  ASSERT_FALSE(HasFailure());
  const auto question = [&] {
    return WaitForWindow("MessageBox", [](const WindowState& w) { return w.Viewable; });
  };

  x_->RequestClose(game.Id);
  const Seen asked = question();
  ASSERT_TRUE(asked.Held) << "no question after a close request: " << Describe(asked.Last);
  EXPECT_EQ(asked.Last->Title, "提示");
  ASSERT_TRUE(x_->CaptureScreen().SavePng(OutputDir() / "question.png"));
  x_->MovePointer(asked.Last->Left + asked.Last->Width / 2, asked.Last->Top + 10);
  x_->PressKeys({"Alt_L", "n"});
  EXPECT_TRUE(WaitFor([&] {
    const auto box = x_->FindWindow(program_->Pid(), "MessageBox");
    return !(box && box->Viewable);
  })) << "the question stays after \"no\"";
  EXPECT_TRUE(GameShown()) << "\"no\" did not keep the game window";
  EXPECT_EQ(program_->Status(), "running");

  x_->RequestClose(game.Id);
  const Seen again = question();
  ASSERT_TRUE(again.Held) << "no question after a second close request: " << Describe(again.Last);
  x_->MovePointer(again.Last->Left + again.Last->Width / 2, again.Last->Top + 10);
  x_->PressKeys({"Alt_L", "y"});
  EXPECT_TRUE(EndsWithZero()) << "after \"yes\" the program " << program_->Status();
}

using LauncherClose = E2eTest;

// Before the game, the launcher's close request is its close button: the program ends with 0.
TEST_F(LauncherClose, EndsTheProgramAsItsCloseButtonDoes) {
  Start(121);
  const Seen launcher = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(launcher.Held) << "the launcher is not shown: " << Describe(launcher.Last);
  x_->RequestClose(launcher.Last->Id);
  EXPECT_TRUE(WaitFor([&] { return program_->Exited(); }) && program_->ExitCode() == 0)
      << "after a close request the program " << program_->Status();
}

// --- Display ------------------------------------------------------------------------------------

using WaylandSession = E2eTest;

// In a Wayland session (a live compositor named by WAYLAND_DISPLAY, Xwayland as DISPLAY) the
// windows still open on X11, where their places, shapes and the XEmbed tray work.
TEST_F(WaylandSession, TheWindowsOpenOnX11) {
  StartWaylandCompositor("wayland-tavrel");
  ASSERT_FALSE(HasFailure());
  environment_changes_["WAYLAND_DISPLAY"] = "wayland-tavrel";
  environment_changes_["XDG_SESSION_TYPE"] = "wayland";
  Start(121);
  const Seen launcher = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
  EXPECT_TRUE(launcher.Held) << "the launcher does not open on the X display: "
                             << Describe(launcher.Last) << "; program " << program_->Status();
}

struct NoDisplayCase {
  std::string Name;
  bool WithWayland;
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) {
  *out << c.Name;
}

class NoXDisplay : public E2eTest, public ::testing::WithParamInterface<NoDisplayCase> {};

// Without an X display the program says why on its error output and ends with exit code 1,
// even where a Wayland compositor runs.
TEST_P(NoXDisplay, SaysSoAndEndsWithOne) {
  if (GetParam().WithWayland) {
    StartWaylandCompositor("wayland-tavrel");
    ASSERT_FALSE(HasFailure());
    environment_changes_["WAYLAND_DISPLAY"] = "wayland-tavrel";
  }
  environment_changes_["DISPLAY"] = std::nullopt;
  Start(121);
  ASSERT_TRUE(WaitFor([&] { return program_->Exited(); }))
      << "the program runs on without a display";
  EXPECT_EQ(program_->ExitCode(), 1) << program_->Status();
  std::ifstream log{OutputDir() / "program.log"};
  const std::string text{std::istreambuf_iterator<char>{log}, {}};
  EXPECT_NE(text.find("cannot open the X display"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Sessions, NoXDisplay,
                         ::testing::Values(NoDisplayCase{"NoDisplayAtAll", false},
                                           NoDisplayCase{"WaylandOnly", true}),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace tavrel::e2e
