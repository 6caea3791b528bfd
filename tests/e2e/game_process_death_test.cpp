// The game page's web process dies (the system's memory killer, say) before the hand-off, while
// the game window shows, or while it is hidden to the tray: the program goes on, and the next
// hand-off loads the game page in a new process.
#include <signal.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "harness/E2eTest.h"
#include "harness/GamePages.h"
#include "harness/TrayHosts.h"
#include "harness/WebProcesses.h"

namespace tavrel::e2e {
namespace {

// What the program's own page shows when a page's process has died.
constexpr Rgb kStoppedPageColour{0x0E, 0x09, 0x05};
constexpr Rgb kSecondGamePageColour{0x30, 0x90, 0x40};

enum class Death {
  BeforeTheHandOff,  // the game's process started by the player's click in the login page
  WithTheGameShown,
  HiddenToTheTray,
};

struct DeathCase {
  std::string Name;
  Death When;
};

void PrintTo(const DeathCase& death, std::ostream* out) {
  *out << death.Name;
}

class GameProcessDeath : public E2eTest, public ::testing::WithParamInterface<DeathCase> {
 protected:
  // Brings the program to the case's moment: the login page shown and clicked, or the first game
  // page shown (and hidden to the tray); the hand-off after it waits for Release(again_). Answers
  // the game's web process, past its start.
  pid_t ReachTheCase() {
    early_ = GetParam().When == Death::BeforeTheHandOff;
    // Only the channel-1 launch keeps the login page, which can launch the game again.
    const int channel = early_ ? 121 : 1;
    second_path_ = early_ ? "/game/121/start" : "/game/qlnx/second";
    const std::string first_path = "/game/qlnx/first";
    const std::string login = "/login/" + std::to_string(channel);
    again_ = login + "/again";
    server_->Hold(again_);
    server_->Route(first_path, {GamePage("Tavrel")});
    server_->Route(second_path_, {GamePage("Tavrel", kSecondGamePageColour)});
    // The hand-off's address asks for the whole screen, so that the test sees it reach the game
    // window.
    const std::string second = Address(second_path_ + "?windowsize=max");
    if (GetParam().When == Death::HiddenToTheTray) {
      tray_ = StartTrayWatcher();
      if (!tray_)
        return 0;
    }

    pid_t game = 0;
    if (early_) {
      // The player clicks into the login page, and logs in once the server lets the page.
      server_->Route(login, {ColourPage("Login", kLoginPageColour,
                                        "<form id=\"launch\" method=\"post\" action=\"client://"
                                        "loadgame|" +
                                            second +
                                            "\"><input type=\"hidden\" name=\"user\" "
                                            "value=\"player\"></form><script>fetch('" +
                                            again_ +
                                            "',{cache:'no-store'}).then(function(){"
                                            "document.getElementById('launch').submit();});"
                                            "</script>")});
      Start(channel);
      const Seen shown = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
      EXPECT_TRUE(shown.Held) << "the launcher is not shown";
      if (!shown.Held)
        return 0;
      const int x = shown.Last->Left + kPanelLeft + kPanelWidth / 2;
      const int y = shown.Last->Top + kPanelTop + kPanelHeight / 2;
      EXPECT_TRUE(WaitFor([&] { return x_->Capture(x, y, 1, 1).At(0, 0) == kLoginPageColour; }))
          << "the login page does not show";
      EXPECT_EQ(WebProcessesOf(program_->Pid()).size(), 1U);
      x_->Click(x, y);
      EXPECT_TRUE(WaitFor([&] { return WebProcessesOf(program_->Pid()).size() == 2; }))
          << "the click did not start the game's web process";
      game = YoungestWebProcessOf(program_->Pid());
    } else {
      // The login page launches the game again when the server lets it.
      server_->Route(login, {LaunchingLoginPage({.How = LaunchBy::PostForm,
                                                 .Addresses = {Address(first_path), second},
                                                 .AgainPath = again_})});
      Start(channel);
      EXPECT_TRUE(GameShows(kGamePageColour)) << "the first game page does not show";
      game = YoungestWebProcessOf(program_->Pid());
      if (GetParam().When == Death::HiddenToTheTray) {
        const auto window = x_->FindWindow(program_->Pid(), "Form2");
        if (!window)
          return 0;
        const ScreenPoint centre = GamePageCentre(*window);
        x_->Click(centre.X, centre.Y);
        x_->PressKeys({"F9"});
        EXPECT_TRUE(WaitFor([&] {
          const auto hidden = x_->FindWindow(program_->Pid(), "Form2");
          return hidden && !hidden->Viewable && tray_->LiveItems().size() == 1;
        })) << "F9 does not hide the game window to the tray";
      }
    }
    EXPECT_NE(game, 0) << "the game has no web process";
    EXPECT_TRUE(game && WaitFor([&] { return ToldItsProcessId(game); }))
        << "the game's web process does not finish its start";
    return HasFailure() ? 0 : game;
  }

  [[nodiscard]] bool Gone(pid_t web) const {
    const std::vector<pid_t> processes = WebProcessesOf(program_->Pid());
    return std::find(processes.begin(), processes.end(), web) == processes.end();
  }

  [[nodiscard]] bool GameShows(Rgb colour) {
    const Seen game = WaitForWindow("Form2", [](const WindowState& w) { return w.Viewable; });
    if (!game.Held)
      return false;
    const ScreenPoint centre = GamePageCentre(*game.Last);
    return WaitFor([&] { return x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0) == colour; });
  }

  // The hand-off has reached the game window, which fills the screen for it.
  [[nodiscard]] bool HandOffReachedTheGameWindow() {
    return WaitForWindow("Form2",
                         [](const WindowState& w) {
                           return w.Viewable && w.Left == 0 && w.Top == 0 && w.Width == 1920 &&
                                  w.Height == 1080;
                         })
        .Held;
  }

  void ExpectTheGamePage() {
    EXPECT_TRUE(server_->WaitForRequest([&](const Request& r) { return r.Path() == second_path_; }))
        << "the game's server was not asked for the game page";
    EXPECT_TRUE(GameShows(kSecondGamePageColour))
        << "the game page does not show after the hand-off; program " << program_->Status();
    EXPECT_EQ(program_->Status(), "running");
  }

  bool early_ = false;
  std::string second_path_;
  std::string again_;
  std::unique_ptr<StatusNotifierWatcher> tray_;
};

// Killed, the process is gone; the hand-off after it loads the game in a new one.
TEST_P(GameProcessDeath, TheNextHandOffLoadsTheGame) {
  const pid_t game = ReachTheCase();
  ASSERT_NE(game, 0);
  ASSERT_EQ(kill(game, SIGKILL), 0);
  ASSERT_TRUE(WaitFor([&] { return Gone(game); })) << "the game's web process does not end";
  const auto said = [&] {
    return ReadWholeFile(OutputDir() / "program.log")
               .find("tavrel: the game window's web process ended (it crashed or was killed)\n") !=
           std::string::npos;
  };
  EXPECT_TRUE(WaitFor(said)) << "the program does not say that the game's process ended";
  if (GetParam().When == Death::WithTheGameShown) {
    EXPECT_TRUE(GameShows(kStoppedPageColour))
        << "the game window does not say that its page stopped";
  }
  server_->Release(again_);
  ExpectTheGamePage();
}

// The process dies once the hand-off's page has been asked of it and before it took it up: the
// engine tells of the death only after the program has sent it the page, which the new process
// loads. A stopped process keeps the request unread until it is killed.
TEST_P(GameProcessDeath, AHandOffOnItsWayLoadsTheGameInANewProcess) {
  const pid_t game = ReachTheCase();
  ASSERT_NE(game, 0);
  ASSERT_EQ(kill(game, SIGSTOP), 0);
  server_->Release(again_);
  const bool reached = HandOffReachedTheGameWindow();
  ASSERT_EQ(kill(game, SIGKILL), 0);
  ASSERT_TRUE(reached) << "the hand-off does not reach the game window";
  ASSERT_TRUE(WaitFor([&] { return Gone(game); })) << "the game's web process does not end";
  ExpectTheGamePage();
}

INSTANTIATE_TEST_SUITE_P(When, GameProcessDeath,
                         ::testing::Values(DeathCase{"BeforeTheHandOff", Death::BeforeTheHandOff},
                                           DeathCase{"WithTheGameShown", Death::WithTheGameShown},
                                           DeathCase{"HiddenToTheTray", Death::HiddenToTheTray}),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace tavrel::e2e
