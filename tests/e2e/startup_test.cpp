// Start-up as the player sees it: the launcher at its place, the game window not shown, and the
// channel's login page asked for.
#include <ostream>
#include <string>

#include "harness/E2eTest.h"

namespace tavrel::e2e {
namespace {

struct StartCase {
  int Channel;
  std::string LoginTarget;  // path and query the fixture server must receive
  std::string Caption;      // the launcher's title, as the taskbar shows it
};

void PrintTo(const StartCase& start, std::ostream* out) {
  *out << "channel " << start.Channel;
}

class StartUp : public E2eTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, ShowsTheLauncherAndAsksForTheLoginPage) {
  const StartCase& expected = GetParam();
  const Program& program = Start(expected.Channel);

  const Seen launcher = WaitForWindow("Form1", [](const WindowState& window) {
    return window.Viewable && window.Left == 360 && window.Top == 125 && window.Width == 1134 &&
           window.Height == 691;
  });
  ASSERT_TRUE(launcher.Held) << "launcher (role Form1): "
                             << (launcher.Last ? ::testing::PrintToString(*launcher.Last)
                                               : std::string{"no such window"});

  const auto login = server_->WaitForRequest([&](const Request& request) {
    return request.Path() == expected.LoginTarget.substr(0, expected.LoginTarget.find('?'));
  });
  ASSERT_TRUE(login) << "no request for " << expected.LoginTarget;
  EXPECT_EQ(login->Method, "GET");
  EXPECT_EQ(login->Target, expected.LoginTarget);

  const Seen titled = WaitForWindow(
      "Form1", [&](const WindowState& window) { return window.Title == expected.Caption; });
  EXPECT_TRUE(titled.Held) << "launcher title: "
                           << (titled.Last ? titled.Last->Title : std::string{"no window"});

  for (const WindowState& window : x_->WindowsOf(program.Pid())) {
    if (window.Id != launcher.Last->Id) {
      EXPECT_FALSE(window.Viewable) << "a second window is shown: " << window;
    }
  }
}

// The game window is made at start, as the launcher is, and stays hidden until the hand-off.
using GameWindow = E2eTest;

TEST_F(GameWindow, ExistsHiddenFromTheStart) {
  const Program& program = Start(121);
  ASSERT_TRUE(server_->WaitForRequest([](const Request& request) {
    return request.Path() == "/login/121";
  })) << "the launcher asked for no login page";
  const auto game = x_->FindWindow(program.Pid(), "Form2");
  ASSERT_TRUE(game) << "no window with role Form2";
  EXPECT_FALSE(game->Viewable) << "game window: " << *game;
}

INSTANTIATE_TEST_SUITE_P(Channels, StartUp,
                         ::testing::Values(StartCase{121, "/login/121", "Tavrel"},
                                           StartCase{1, "/login/1", "Tavrel"},
                                           StartCase{6, "/login/6", "Tavrel"},
                                           // Nothing is appended to an empty query value.
                                           StartCase{2, "/login/2?user=", "Tavrel"},
                                           StartCase{974, "/login/974", "Sorvane"}),
                         [](const auto& info) { return std::to_string(info.param.Channel); });

}  // namespace
}  // namespace tavrel::e2e
