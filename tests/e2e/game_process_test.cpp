// The game page runs in a web process that no other page shares: a window it opened that shows a
// script dialog or never yields leaves the game's timers running, and a game page that never
// yields is loaded again by F5 or the menu's refresh.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "harness/E2eTest.h"
#include "harness/GamePages.h"
#include "harness/WebProcesses.h"

namespace tavrel::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kGamePath = "/game/121/start";

// Beats the game page sends, five a second, for as long as its timers run.
constexpr const char* kBeatScript =
    "<script>var beat=0;setInterval(function(){new Image().src='/beat?'+(++beat);},200);</script>";

// Beats enough to show that the timers run: two seconds' worth.
constexpr int kBeatsRunning = 10;

class GameProcess : public E2eTest {
 protected:
  // Signs in and hands over to a game page with that markup after its body.
  WindowState RunGame(const std::string& more) {
    return LaunchGame(kGamePath, GamePage("Tavrel") + kBeatScript + more, 121, kGamePageColour)
        .value_or(WindowState{});
  }

  [[nodiscard]] int BeatsSince(Clock::time_point since) const {
    const std::vector<Request> requests = server_->Requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const Request& r) {
      return r.Path() == "/beat" && r.Arrived > since;
    }));
  }

  // The game page's timers run: it sends beats after that moment.
  void ExpectBeatsSince(Clock::time_point since, const std::string& when) {
    EXPECT_TRUE(WaitFor([&] { return BeatsSince(since) >= kBeatsRunning; }))
        << "the game page's timers stopped " << when << "; beats since: " << BeatsSince(since);
  }

  [[nodiscard]] Clock::time_point ArrivalOf(const std::string& path) {
    const auto request =
        server_->WaitForRequest([&](const Request& r) { return r.Path() == path; });
    EXPECT_TRUE(request) << "no request for " << path;
    return request ? request->Arrived : Clock::now();
  }

  [[nodiscard]] std::vector<WindowState> PageWindows() {
    std::vector<WindowState> found;
    const auto form1 = x_->FindWindow(program_->Pid(), "Form1");
    const auto form2 = x_->FindWindow(program_->Pid(), "Form2");
    for (const WindowState& window : x_->WindowsOf(program_->Pid())) {
      if (window.Viewable && !window.OverrideRedirect && !(form1 && form1->Id == window.Id) &&
          !(form2 && form2->Id == window.Id)) {
        found.push_back(window);
      }
    }
    return found;
  }
};

// A window the game page opens that blocks its own page, left open or closed by the player.
struct PopupCase {
  std::string Name;
  std::string Block;  // what the window's page does once it has told the server
  bool Close;
};

void PrintTo(const PopupCase& popup, std::ostream* out) {
  *out << popup.Name;
}

class BlockingPopup : public GameProcess, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(BlockingPopup, LeavesTheGamesTimersRunning) {
  const PopupCase& popup = GetParam();
  server_->Route("/popup", {"<!DOCTYPE html><title>Popup</title><p>Popup</p><script>"
                            "fetch('/blocking',{cache:'no-store'}).then(function(){"
                            "setTimeout(function(){" +
                            popup.Block + "},100);});</script>"});
  const WindowState game = RunGame(
      "<script>document.onclick=function(){"
      "var w=window.open('/popup','','width=300,height=200');"
      "new Image().src='/opened?reachable='+(w!==null);};</script>");
  ASSERT_FALSE(HasFailure());
  const ScreenPoint centre = GamePageCentre(game);
  x_->Click(centre.X, centre.Y);
  const Clock::time_point blocking = ArrivalOf("/blocking");
  ASSERT_FALSE(HasFailure()) << "the game page's window did not open";
  // Apart from the game page, the window is out of its reach, as one opened without an opener.
  const auto opened =
      server_->WaitForRequest([](const Request& r) { return r.Path() == "/opened"; });
  ASSERT_TRUE(opened) << "the game page did not tell what window.open gave it";
  EXPECT_EQ(opened->Target, "/opened?reachable=false");
  ExpectBeatsSince(blocking, "while its window blocks");

  if (popup.Close) {
    std::vector<WindowState> windows;
    ASSERT_TRUE(WaitFor([&] {
      windows = PageWindows();
      return windows.size() == 1;
    })) << "expected the one window the game page opened, the program shows "
        << windows.size();
    x_->RequestClose(windows[0].Id);
    ASSERT_TRUE(WaitFor([&] { return PageWindows().empty(); })) << "the window stays open";
    ExpectBeatsSince(Clock::now(), "after its window was closed");
  }
  EXPECT_FALSE(program_->Exited()) << program_->Status();
}

INSTANTIATE_TEST_SUITE_P(Pages, BlockingPopup,
                         ::testing::Values(PopupCase{"AlertLeftOpen", "alert('blocking');", false},
                                           PopupCase{"AlertClosed", "alert('blocking');", true},
                                           PopupCase{"LoopLeftOpen", "for(;;){}", false},
                                           PopupCase{"LoopClosed", "for(;;){}", true}),
                         [](const auto& info) { return info.param.Name; });

// How the player asks for the game page again.
enum class Refresh { F5, MenuEntry };

class NeverYieldingGame : public GameProcess, public ::testing::WithParamInterface<Refresh> {
 protected:
  // Opens the window menu from its title-bar button and chooses its first entry, the refresh.
  void ChooseRefreshFromMenu(const WindowState& game) {
    x_->Click(game.Left + game.Width - 2 - 5 - 124 + 15, game.Top + 2 + 15);
    // The menu opens below the title bar, left of the minimise button.
    const int left = game.Left + game.Width - 2 - 5 - 124 + 31 - 150;
    std::optional<WindowState> menu;
    ASSERT_TRUE(WaitFor([&] {
      for (const WindowState& w : x_->WindowsOf(program_->Pid())) {
        if (w.OverrideRedirect && w.Viewable && std::abs(w.Left - left) < 16 && w.Height > 20) {
          const Image drawn = x_->Capture(w.Left, w.Top, w.Width, w.Height);
          if (std::any_of(drawn.Pixels.begin(), drawn.Pixels.end(),
                          [&](const Rgb& p) { return p != drawn.Pixels.front(); })) {
            menu = w;
            return true;
          }
        }
      }
      return false;
    })) << "the window menu does not open";
    // Three entries of one height.
    x_->Click(menu->Left + menu->Width / 2, menu->Top + menu->Height / 6);
  }
};

TEST_P(NeverYieldingGame, IsLoadedAgain) {
  // Once on the screen, the page loops, once; loaded again, it runs as a game page does. From
  // inside the loop it tells the server, twice a second, that it is still there.
  const WindowState game = RunGame(
      "<script>if(document.cookie.indexOf('looped=1')<0){document.cookie='looped=1;path=/';"
      "requestAnimationFrame(function(){requestAnimationFrame(function(){"
      "for(var told=Date.now();;){if(Date.now()-told>500){told=Date.now();"
      "var x=new XMLHttpRequest();x.open('GET','/looping?'+told,false);x.send();}}});});}"
      "</script>");
  ASSERT_FALSE(HasFailure());
  (void)ArrivalOf("/looping");
  ASSERT_FALSE(HasFailure());
  const std::size_t processes = WebProcessesOf(program_->Pid()).size();

  const Clock::time_point asked = Clock::now();
  if (GetParam() == Refresh::F5) {
    const ScreenPoint centre = GamePageCentre(game);
    x_->Click(centre.X, centre.Y);
    x_->PressKeys({"F5"});
  } else {
    ChooseRefreshFromMenu(game);
    ASSERT_FALSE(HasFailure());
  }
  const auto again = server_->WaitForRequest([&](const Request& r) {
    return r.Path() == kGamePath && r.Method == "GET" && r.Arrived > asked;
  });
  ASSERT_TRUE(again) << "the game page was not asked for again";
  ExpectBeatsSince(again->Arrived, "after it was loaded again");
  const ScreenPoint centre = GamePageCentre(game);
  EXPECT_TRUE(WaitFor([&] {
    return x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0) == kGamePageColour;
  })) << "the game page does not show again";
  // The looping process was ended, not left to spin beside its successor.
  std::size_t now = 0;
  EXPECT_TRUE(WaitFor([&] {
    now = WebProcessesOf(program_->Pid()).size();
    return now <= processes;
  })) << processes
      << " web processes before, " << now << " after";
  EXPECT_FALSE(program_->Exited()) << program_->Status();
}

INSTANTIATE_TEST_SUITE_P(Ways, NeverYieldingGame,
                         ::testing::Values(Refresh::F5, Refresh::MenuEntry), [](const auto& info) {
                           return info.param == Refresh::F5 ? "F5" : "MenuEntry";
                         });

}  // namespace
}  // namespace tavrel::e2e
