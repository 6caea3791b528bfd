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
  // Kills the game's web process once it is past its start, and waits until it is gone.
  void KillTheGamesProcess(pid_t game) {
    ASSERT_NE(game, 0) << "the game has no web process";
    ASSERT_TRUE(WaitFor([&] { return ToldItsProcessId(game); }))
        << "the game's web process does not finish its start";
    ASSERT_EQ(kill(game, SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<pid_t> web = WebProcessesOf(program_->Pid());
      return std::find(web.begin(), web.end(), game) == web.end();
    })) << "the game's web process does not end";
  }

  [[nodiscard]] bool GameShows(Rgb colour) {
    const Seen game = WaitForWindow("Form2", [](const WindowState& w) { return w.Viewable; });
    if (!game.Held)
      return false;
    const ScreenPoint centre = GamePageCentre(*game.Last);
    return WaitFor([&] { return x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0) == colour; });
  }
};

TEST_P(GameProcessDeath, LeavesTheProgramRunningAndTheNextHandOffLoadsTheGame) {
  const DeathCase& death = GetParam();
  const bool early = death.When == Death::BeforeTheHandOff;
  // Only the channel-1 launch keeps the login page, which can launch the game again.
  const int channel = early ? 121 : 1;
  const std::string game_path = "/game/qlnx/first";
  const std::string second_path = early ? "/game/121/start" : "/game/qlnx/second";
  const std::string login = "/login/" + std::to_string(channel);
  const std::string again = login + "/again";
  server_->Hold(again);
  server_->Route(game_path, {GamePage("Tavrel")});
  server_->Route(second_path, {GamePage("Tavrel", kSecondGamePageColour)});
  std::unique_ptr<StatusNotifierWatcher> tray;
  if (death.When == Death::HiddenToTheTray) {
    tray = StartTrayWatcher();
    ASSERT_TRUE(tray);
  }

  if (early) {
    // The player clicks into the login page and logs in once the server lets the page.
    server_->Route(login, {ColourPage("Login", kLoginPageColour,
                                      "<form id=\"launch\" method=\"post\" action=\"client://"
                                      "loadgame|" +
                                          Address(second_path) +
                                          "\"><input type=\"hidden\" name=\"user\" "
                                          "value=\"player\"></form><script>fetch('" +
                                          again +
                                          "',{cache:'no-store'}).then(function(){"
                                          "document.getElementById('launch').submit();});"
                                          "</script>")});
    Start(channel);
    const Seen shown = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
    ASSERT_TRUE(shown.Held) << "the launcher is not shown";
    const int x = shown.Last->Left + kPanelLeft + kPanelWidth / 2;
    const int y = shown.Last->Top + kPanelTop + kPanelHeight / 2;
    ASSERT_TRUE(WaitFor([&] { return x_->Capture(x, y, 1, 1).At(0, 0) == kLoginPageColour; }))
        << "the login page does not show";
    ASSERT_EQ(WebProcessesOf(program_->Pid()).size(), 1U);
    x_->Click(x, y);
    ASSERT_TRUE(WaitFor([&] { return WebProcessesOf(program_->Pid()).size() == 2; }))
        << "the click did not start the game's web process";
    KillTheGamesProcess(YoungestWebProcessOf(program_->Pid()));
    ASSERT_FALSE(HasFailure());
  } else {
    // The login page launches the game again when the server lets it.
    server_->Route(login,
                   {LaunchingLoginPage({.How = LaunchBy::PostForm,
                                        .Addresses = {Address(game_path), Address(second_path)},
                                        .AgainPath = again})});
    Start(channel);
    ASSERT_TRUE(GameShows(kGamePageColour)) << "the first game page does not show";
    const pid_t game = YoungestWebProcessOf(program_->Pid());
    if (death.When == Death::HiddenToTheTray) {
      const auto window = x_->FindWindow(program_->Pid(), "Form2");
      ASSERT_TRUE(window);
      const ScreenPoint centre = GamePageCentre(*window);
      x_->Click(centre.X, centre.Y);
      x_->PressKeys({"F9"});
      ASSERT_TRUE(WaitFor([&] {
        const auto hidden = x_->FindWindow(program_->Pid(), "Form2");
        return hidden && !hidden->Viewable && tray->LiveItems().size() == 1;
      })) << "F9 does not hide the game window to the tray";
    }
    KillTheGamesProcess(game);
    ASSERT_FALSE(HasFailure());
    if (death.When == Death::WithTheGameShown) {
      EXPECT_TRUE(GameShows(kStoppedPageColour))
          << "the game window does not say that its page stopped";
    }
  }

  server_->Release(again);
  EXPECT_TRUE(server_->WaitForRequest([&](const Request& r) { return r.Path() == second_path; }))
      << "the game's server was not asked for the game page";
  EXPECT_TRUE(GameShows(kSecondGamePageColour))
      << "the game page does not show after the hand-off; program " << program_->Status();
  EXPECT_EQ(program_->Status(), "running");
}

INSTANTIATE_TEST_SUITE_P(When, GameProcessDeath,
                         ::testing::Values(DeathCase{"BeforeTheHandOff", Death::BeforeTheHandOff},
                                           DeathCase{"WithTheGameShown", Death::WithTheGameShown}),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace tavrel::e2e
