// The game window after the hand-off, as the player sees it: a later launch from the hidden
// launcher loads the game again, and a launch address that names a local file loads nothing.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/E2eTest.h"
#include "harness/GamePages.h"

namespace tavrel::e2e {
namespace {

constexpr Rgb kSecondGamePageColour{0x30, 0x90, 0x40};
constexpr Rgb kBlankPageColour{0xFF, 0xFF, 0xFF};
constexpr Rgb kLocalFileColour{0xFF, 0x00, 0x00};
constexpr const char* kFill = "?windowsize=max";
// The panel behind the game page, in the system's tooltip text colour.
constexpr Rgb kPagePanelColour{0x00, 0x00, 0x00};

// What the hidden launcher's login page launches: the first game address, then the second once
// the test lets it.
struct RelaunchCase {
  std::string Name;
  int Channel;
  std::string Prefix;  // put before the game address to make the launch address
  std::string FirstPath;
  std::string SecondPath;
};

void PrintTo(const RelaunchCase& relaunch, std::ostream* out) {
  *out << relaunch.Name;
}

class Relaunch : public E2eTest, public ::testing::WithParamInterface<RelaunchCase> {};

TEST_P(Relaunch, TheHiddenLauncherNavigatesTheGameWindowAgain) {
  const RelaunchCase& relaunch = GetParam();
  const std::string login = "/login/" + std::to_string(relaunch.Channel);
  const std::string again = login + "/again";
  server_->Hold(again);
  server_->Route(relaunch.FirstPath, {GamePage("Tavrel")});
  server_->Route(relaunch.SecondPath,
                 {GamePage("Tavrel, the second realm of the game", kSecondGamePageColour)});
  // Only the second address asks for the whole work area.
  server_->Route(
      login,
      {LaunchingLoginPage({.How = LaunchBy::PostForm,
                           .Addresses = {relaunch.Prefix + Address(relaunch.FirstPath),
                                         relaunch.Prefix + Address(relaunch.SecondPath + kFill)},
                           .AgainPath = again})});
  Start(relaunch.Channel);

  const Seen first = WaitForWindow("Form2", [](const WindowState& w) {
    return w.Viewable && w.Left == 192 && w.Top == 108 && w.Width == 1536 && w.Height == 864;
  });
  ASSERT_TRUE(first.Held) << "game window (role Form2): "
                          << (first.Last ? ::testing::PrintToString(*first.Last)
                                         : std::string{"no such window"});
  const ScreenPoint first_centre = GamePageCentre(*first.Last);
  ASSERT_TRUE(WaitFor([&] {
    return x_->Capture(first_centre.X, first_centre.Y, 1, 1).At(0, 0) == kGamePageColour;
  })) << "the first game page does not show";
  int first_title_right = -1;
  ASSERT_TRUE(WaitFor([&] {
    first_title_right = TitleInkRight(CaptureTitleLabel(*x_, *first.Last));
    return first_title_right >= 0;
  })) << "the first game page's title does not show";
  ASSERT_TRUE(CaptureTitleLabel(*x_, *first.Last).SavePng(OutputDir() / "first-title.png"));

  // The player logs in once more on the page the hidden launcher still holds; the launcher
  // hands that request over as it did the first.
  server_->Release(again);
  const auto second = server_->WaitForRequest(
      [&](const Request& request) { return request.Path() == relaunch.SecondPath; });
  ASSERT_TRUE(second) << "the game's server received no request for " << relaunch.SecondPath;
  EXPECT_EQ(second->Method, "POST");
  EXPECT_EQ(second->Body, kLoginFieldsEncoded);

  const Seen filled = WaitForWindow("Form2", [](const WindowState& w) {
    return w.Viewable && w.Left == 0 && w.Top == 0 && w.Width == 1920 && w.Height == 1080;
  });
  ASSERT_TRUE(filled.Held) << "after the second launch, game window: "
                           << (filled.Last ? ::testing::PrintToString(*filled.Last)
                                           : std::string{"no such window"});
  const ScreenPoint centre = GamePageCentre(*filled.Last);
  Rgb seen;
  EXPECT_TRUE(WaitFor([&] {
    seen = x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0);
    return seen == kSecondGamePageColour;
  })) << "the game window shows "
      << seen << ", not the second game page's " << kSecondGamePageColour;
  // The longer title of the second page reaches further right in the title bar.
  int second_title_right = -1;
  EXPECT_TRUE(WaitFor([&] {
    second_title_right = TitleInkRight(CaptureTitleLabel(*x_, *filled.Last));
    return second_title_right > first_title_right;
  })) << "the title ends at column "
      << second_title_right << " after the second launch, " << first_title_right << " before it";
  ASSERT_TRUE(CaptureTitleLabel(*x_, *filled.Last).SavePng(OutputDir() / "second-title.png"));

  int second_requests = 0;
  std::ostringstream asked;
  for (const Request& request : server_->Requests()) {
    if (request.Path() == relaunch.SecondPath) {
      ++second_requests;
      asked << "\n  " << request;
    }
  }
  EXPECT_EQ(second_requests, 1) << "the second game page was asked for more than once:"
                                << asked.str();
  const auto launcher = x_->FindWindow(program_->Pid(), "Form1");
  ASSERT_TRUE(launcher);
  EXPECT_FALSE(launcher->Viewable) << "the launcher shows again: " << *launcher;
}

// Only the channel-1 launch keeps the login page in the hidden launcher; the others leave it on a
// blank page, where nothing launches again.
INSTANTIATE_TEST_SUITE_P(Channels, Relaunch,
                         ::testing::Values(RelaunchCase{"ShortCode", 1, "", "/game/qlnx/first",
                                                        "/game/qlnx/second"}),
                         [](const auto& info) { return info.param.Name; });

using ManyLaunches = E2eTest;

// A login page that launches the game again and again: each launch sends its body to the game's
// server, and the game window shows the last one, also once the game view has been sent more
// pages with a body than one view keeps.
TEST_F(ManyLaunches, EachLaunchReachesTheGameAndTheLastShows) {
  constexpr int kLaunches = 20;
  const std::string login = "/login/1";
  std::vector<std::string> addresses;
  for (int i = 1; i <= kLaunches; ++i) {
    const std::string path = "/game/qlnx/launch" + std::to_string(i);
    server_->Route(path,
                   {i == kLaunches ? GamePage("Tavrel, the last launch", kSecondGamePageColour)
                                   : GamePage("Tavrel")});
    addresses.push_back(Address(path));
  }
  // Each next launch follows the answer to the page's request after the launch before. The
  // launcher stops its page's loading at each hand-off, and a stop that reached the page after
  // its next launch had gone would stop that launch too. So each answer waits until the launch
  // before has reached the game's server: the program sends the stop to the launcher's page as
  // it hands that launch to the game window, so the stop arrives ahead of the answer. A request
  // the stop ended is asked again, and answered as its first would have been.
  const std::string again = login + "/again";
  for (int i = 1; i < kLaunches; ++i) {
    server_->Route(again + "/" + std::to_string(i), {"next", "text/plain"});
    server_->Hold(again + "/" + std::to_string(i));
  }
  server_->Route(login, {LaunchingLoginPage({.How = LaunchBy::PostForm,
                                             .Addresses = addresses,
                                             .AgainPath = again,
                                             .AgainNamesTheLaunch = true})});
  Start(1);

  for (int i = 1; i <= kLaunches; ++i) {
    const std::string launch = "/game/qlnx/launch" + std::to_string(i);
    const std::optional<Request> request =
        server_->WaitForRequest([&](const Request& seen) { return seen.Path() == launch; });
    if (!request) {
      // Where the chain of launches stopped, for the failure to show.
      std::ostringstream seen;
      for (const Request& asked : server_->Requests()) {
        if (asked.Path().starts_with("/game/") || asked.Path().starts_with(login))
          seen << "\n  " << asked.Method << " " << asked.Path();
      }
      FAIL() << "the game's server received no request for " << launch
             << "; it received:" << seen.str();
    }
    EXPECT_EQ(request->Method, "POST") << launch;
    EXPECT_EQ(request->Body, kLoginFieldsEncoded) << launch;
    if (i < kLaunches)
      server_->Release(again + "/" + std::to_string(i));
  }

  // The game window's page is the last one, drawn by whichever view holds it by then.
  const Seen shown = WaitForWindow("Form2", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(shown.Held) << "no game window shows";
  const ScreenPoint centre = GamePageCentre(*shown.Last);
  Rgb seen;
  EXPECT_TRUE(WaitFor([&] {
    seen = x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0);
    return seen == kSecondGamePageColour;
  })) << "the game window shows "
      << seen << ", not the last game page's " << kSecondGamePageColour;
}

using FirstDocument = E2eTest;

// The game window's frame shows at the hand-off, its page only once the first game document is
// complete: until then the player sees the dark panel behind the page, neither the blank page
// the window started with nor a game page still loading. The game page keeps loading while the
// game's server holds its picture back, and names in that request whether the engine shows it:
// the screen alone cannot tell a hidden page from one the engine has not painted yet.
TEST_F(FirstDocument, TheGamePageShowsOnceItsDocumentIsComplete) {
  const std::string picture_path = "/game/121/picture.png";
  server_->Hold(picture_path);
  server_->Route(
      "/game/121/start",
      {"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tavrel</title></head>"
       "<body style=\"margin:0;background:#2050c0\"><script>document.write('<img src=\"" +
       picture_path + "?'+document.visibilityState+'\">');</script></body></html>"});
  server_->Route(
      "/login/121",
      {LaunchingLoginPage({.How = LaunchBy::PostForm,
                           .Addresses = {"client://loadgame|" + Address("/game/121/start")}})});
  Start(121);

  const auto picture = server_->WaitForRequest(
      [&](const Request& request) { return request.Path() == picture_path; });
  ASSERT_TRUE(picture) << "the game page did not load far enough to ask for its picture";
  EXPECT_EQ(picture->Target, picture_path + "?hidden");
  const Seen game = WaitForWindow("Form2", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(game.Held) << "the game window (role Form2) is not shown";
  // Once the title bar is drawn, the window is.
  ASSERT_TRUE(WaitFor([&] {
    const Image label = CaptureTitleLabel(*x_, *game.Last);
    return TitleInk(label) == 0;
  })) << "the title bar is not drawn";
  const ScreenPoint centre = GamePageCentre(*game.Last);
  EXPECT_EQ(x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0), kPagePanelColour)
      << "the game window does not show its dark panel while the game page loads";

  server_->Release(picture_path);
  Rgb seen;
  EXPECT_TRUE(WaitFor([&] {
    seen = x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0);
    return seen == kGamePageColour;
  })) << "the game window shows "
      << seen << ", not the game page's " << kGamePageColour;
  EXPECT_TRUE(WaitFor([&] { return TitleInk(CaptureTitleLabel(*x_, *game.Last)) > 0; }))
      << "the title bar does not show the page's title";
}

using LocalFile = E2eTest;

// A launch address from a remote page must not open the player's own files in the game window:
// the window comes, with a blank page, and nothing of the file ever shows. A later launch of a
// real game address from the login page, which the channel-1 launch keeps, bounds the watch.
TEST_F(LocalFile, ALaunchAddressOfAFileShowsABlankGameWindow) {
  const std::filesystem::path file = sandbox_->Root() / "qlnx.html";
  {
    std::ofstream out{file};
    out << "<!DOCTYPE html><html><head><title>Local file</title></head>"
           "<body style=\"margin:0;background:#ff0000\"></body></html>";
  }
  server_->Route("/game/qlnx/after", {GamePage("Tavrel")});
  server_->Hold("/login/1/again");
  server_->Route("/login/1",
                 {LaunchingLoginPage({.How = LaunchBy::PostForm,
                                      .Addresses = {"client://loadgame|file://" + file.string(),
                                                    Address("/game/qlnx/after")},
                                      .AgainPath = "/login/1/again"})});
  Start(1);

  const Seen game = WaitForWindow("Form2", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(game.Held) << "the game window (role Form2) is not shown";
  const ScreenPoint centre = GamePageCentre(*game.Last);
  bool file_shown = false;
  Rgb seen;
  const auto watch = [&](Rgb expected) {
    return WaitFor([&] {
      seen = x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0);
      file_shown = file_shown || seen == kLocalFileColour;
      return seen == expected;
    });
  };

  EXPECT_TRUE(watch(kBlankPageColour)) << "the game window shows " << seen << ", not a blank page";
  EXPECT_EQ(TitleInk(CaptureTitleLabel(*x_, *game.Last)), 0) << "the title bar shows a title";
  server_->Release("/login/1/again");
  EXPECT_TRUE(watch(kGamePageColour))
      << "the game window shows " << seen << ", not the game page of the next launch";
  EXPECT_FALSE(file_shown) << "the local file showed in the game window";
}

}  // namespace
}  // namespace tavrel::e2e
