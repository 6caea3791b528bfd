// The main road as the player sees it: the login page launches the game, the launcher goes away,
// and the game window loads the game page, takes its place and size, fits the page and shows its
// title. The fixture server stands for the game's server and sees what reaches it.
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "harness/E2eTest.h"
#include "harness/GamePages.h"

namespace tavrel::e2e {
namespace {

// Client geometry of the launcher's browser panel, where the player clicks a link.
constexpr int kLauncherPanelCentreX = 370 + 675 / 2;
constexpr int kLauncherPanelCentreY = 195 + 360 / 2;

// Where and how large the game window is on the 1920 x 1080 screen, which has no panel: the whole
// work area, or 0.8 of it in the middle.
struct Place {
  int Left;
  int Top;
  int Width;
  int Height;
};
constexpr Place kFilled{0, 0, 1920, 1080};
constexpr Place kRestored{192, 108, 1536, 864};

// What the game's server receives.
enum class Sent {
  TheLoginRequest,  // the login page's request again: its method, body and Content-Type
  AddressAlone,     // a plain GET of the game address, with no body
};

// Where the login page's launch goes.
enum class From {
  Page,        // the login page, to itself
  NewWindow,   // the login page, to a new window
  NamedFrame,  // the login page, to a frame of its own
  Frame,       // a frame in the login page, to itself
};

struct HandOffCase {
  std::string Name;
  int Channel;
  LaunchBy How;
  std::string Prefix;      // put before the game address to make the launch address
  std::string GameTarget;  // path and query of the game address on the fixture server
  Sent Expected;
  std::string Received;  // path and query the game's server receives
  Place Window;
  bool TitleShown;
  From Where = From::Page;
};

void PrintTo(const HandOffCase& handoff, std::ostream* out) {
  *out << handoff.Name;
}

std::string LoginPath(int channel) {
  return channel == 17 ? "/login17" : "/login/" + std::to_string(channel);
}

class HandOff : public E2eTest, public ::testing::WithParamInterface<HandOffCase> {};

TEST_P(HandOff, TheGameWindowTakesOverAndShowsTheGamePage) {
  const HandOffCase& handoff = GetParam();
  const std::string game_path = handoff.GameTarget.substr(0, handoff.GameTarget.find('?'));
  const std::string title = "Tavrel Game " + std::to_string(handoff.Channel);
  server_->Route(game_path, {GamePage(title)});
  LoginLaunch launch{.How = handoff.How,
                     .Addresses = {handoff.Prefix + Address(handoff.GameTarget)}};
  // The page that launches, which the game's server sees as the referrer.
  std::string launching_page = LoginPath(handoff.Channel);
  switch (handoff.Where) {
    case From::Page:
      break;
    case From::NewWindow:
      launch.Target = "_blank";
      break;
    case From::NamedFrame:
      launch.Target = "news";
      break;
    case From::Frame:
      launching_page += "/frame";
      server_->Route(LoginPath(handoff.Channel), {FramedLoginPage(launching_page)});
      break;
  }
  server_->Route(launching_page, {LaunchingLoginPage(launch)});
  UseClassicScrollBars(sandbox_->ConfigHome());
  const Program& program = Start(handoff.Channel);

  const Seen launcher = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(launcher.Held) << "the launcher (role Form1) is not shown";
  if (handoff.How == LaunchBy::LinkClick) {
    const int x = launcher.Last->Left + kLauncherPanelCentreX;
    const int y = launcher.Last->Top + kLauncherPanelCentreY;
    ASSERT_TRUE(WaitFor([&] { return x_->Capture(x, y, 1, 1).At(0, 0) == kLoginPageColour; }))
        << "the login page's link is not shown";
    x_->Click(x, y);
  }

  // A load-game address is another origin than the login page's: the page's request names only
  // the login page's origin as its referrer, and the game's server receives that request.
  const std::string referrer = handoff.Prefix.empty() ? Address(launching_page) : Address("/");
  const auto request = server_->WaitForRequest(
      [&](const Request& candidate) { return candidate.Path() == game_path; });
  ASSERT_TRUE(request) << "the game's server received no request for " << game_path;
  EXPECT_EQ(request->Target, handoff.Received);
  // The game window's browser shares the launcher's cookies: the player stays logged in.
  EXPECT_EQ(request->Header("Cookie"), kLoginCookie);
  if (handoff.Expected == Sent::AddressAlone) {
    EXPECT_EQ(request->Method, "GET");
    EXPECT_EQ(request->Body, "");
    EXPECT_FALSE(request->Header("Content-Type")) << *request->Header("Content-Type");
    EXPECT_FALSE(request->Header("Referer")) << *request->Header("Referer");
  } else if (handoff.How == LaunchBy::PostForm) {
    EXPECT_EQ(request->Method, "POST");
    EXPECT_EQ(request->Body, kLoginFieldsEncoded);
    EXPECT_EQ(request->Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request->Header("Referer"), referrer);
  } else if (handoff.How == LaunchBy::MultipartForm) {
    EXPECT_EQ(request->Method, "POST");
    const std::string type = request->Header("Content-Type").value_or("");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_TRUE(type.starts_with(prefix)) << type;
    EXPECT_EQ(request->Body, LoginFieldsMultipart(type.substr(prefix.size())));
    EXPECT_EQ(request->Header("Referer"), referrer);
  } else {
    EXPECT_EQ(request->Method, "GET");
    EXPECT_EQ(request->Body, "");
    EXPECT_EQ(request->Header("Referer"), referrer);
  }

  const Place& place = handoff.Window;
  const Seen game = WaitForWindow("Form2", [&](const WindowState& w) {
    return w.Viewable && w.Left == place.Left && w.Top == place.Top && w.Width == place.Width &&
           w.Height == place.Height;
  });
  ASSERT_TRUE(game.Held) << "game window (role Form2): "
                         << (game.Last ? ::testing::PrintToString(*game.Last)
                                       : std::string{"no such window"});
  const auto hidden_launcher = x_->FindWindow(program.Pid(), "Form1");
  ASSERT_TRUE(hidden_launcher) << "the launcher's window is gone";
  EXPECT_FALSE(hidden_launcher->Viewable) << "launcher: " << *hidden_launcher;

  // The page shows once its document is complete, fitted: its body's border is cleared, and a
  // page larger than the window has no scroll bars.
  const ScreenPoint centre = GamePageCentre(*game.Last);
  const ScreenPoint border = GamePageBorder(*game.Last);
  const auto scroll_bars = GamePageScrollBarPlaces(*game.Last);
  const auto colour_at = [&](ScreenPoint point) {
    return x_->Capture(point.X, point.Y, 1, 1).At(0, 0);
  };
  const bool fitted = WaitFor([&] {
    bool page = colour_at(centre) == kGamePageColour && colour_at(border) == kGamePageColour;
    for (const ScreenPoint& place : scroll_bars) {
      page = page && colour_at(place) == kGamePageColour;
    }
    return page;
  });
  EXPECT_TRUE(fitted) << "the game page shows " << colour_at(centre) << " in the middle, "
                      << colour_at(border) << " on its body's border, " << colour_at(scroll_bars[0])
                      << " and " << colour_at(scroll_bars[1]) << " where scroll bars go, not only "
                      << kGamePageColour;

  if (handoff.TitleShown) {
    EXPECT_TRUE(WaitFor([&] { return TitleInk(CaptureTitleLabel(*x_, *game.Last)) > 0; }))
        << "the title bar does not show the page's title";
  } else {
    EXPECT_EQ(TitleInk(CaptureTitleLabel(*x_, *game.Last)), 0)
        << "the title bar shows a title where it should show none";
  }
  ASSERT_TRUE(x_->CaptureScreen().SavePng(OutputDir() / "game.png"));

  for (const WindowState& window : x_->WindowsOf(program.Pid())) {
    if (window.Id != game.Last->Id) {
      EXPECT_FALSE(window.Viewable) << "another window of the program shows: " << window;
    }
  }
  int game_requests = 0;
  std::ostringstream asked;
  for (const Request& seen : server_->Requests()) {
    if (seen.Path() == game_path) {
      ++game_requests;
      asked << "\n  " << seen;
    }
  }
  EXPECT_EQ(game_requests, 1) << "the game page was asked for more than once:" << asked.str();
}

// The address parts of the table, with the port filled in at run time by Address().
const std::string kLoadGame = "client://loadgame|";
const std::string kQuery = std::string{"?"} + std::string{kLoginFieldsEncoded};

INSTANTIATE_TEST_SUITE_P(
    Launches, HandOff,
    ::testing::Values(
        // The build's channel: load-game and open-mode forms.
        HandOffCase{"Channel121PostForm", 121, LaunchBy::PostForm, kLoadGame,
                    "/game/121/start?windowsize=max", Sent::TheLoginRequest,
                    "/game/121/start?windowsize=max", kFilled, true},
        HandOffCase{"Channel121MultipartForm", 121, LaunchBy::MultipartForm, kLoadGame,
                    "/game/121/start", Sent::TheLoginRequest, "/game/121/start", kRestored, true},
        // A GET form's fields take the place of the action's query, options and all.
        HandOffCase{"Channel121GetForm", 121, LaunchBy::GetForm, kLoadGame,
                    "/game/121/start?windowsize=max", Sent::TheLoginRequest,
                    "/game/121/start" + kQuery, kRestored, true},
        HandOffCase{"Channel121LinkClick", 121, LaunchBy::LinkClick, kLoadGame,
                    "/game/121/start?titlemode=hide", Sent::TheLoginRequest,
                    "/game/121/start?titlemode=hide", kRestored, false},
        HandOffCase{"Channel121LoadGameWithOpenMode", 121, LaunchBy::PostForm, kLoadGame,
                    "/game/121/start?openmode=1", Sent::TheLoginRequest,
                    "/game/121/start?openmode=1", kRestored, true},
        // Text beyond ASCII in a load-game address reaches the game's server as UTF-8.
        HandOffCase{"Channel121PostFormTextBeyondAscii", 121, LaunchBy::PostForm, kLoadGame,
                    "/game/121/start?realm=\xE7\x8E\xA9\xE5\xAE\xB6", Sent::TheLoginRequest,
                    "/game/121/start?realm=%E7%8E%A9%E5%AE%B6", kRestored, true},
        HandOffCase{"Channel121OpenModeLink", 121, LaunchBy::LinkClick, "",
                    "/game/121/start?openmode=1", Sent::AddressAlone, "/game/121/start?openmode=1",
                    kRestored, true},
        HandOffCase{"Channel121OpenModePostForm", 121, LaunchBy::PostForm, "",
                    "/game/121/start?openmode=1&windowsize=max", Sent::AddressAlone,
                    "/game/121/start?openmode=1&windowsize=max", kFilled, true},
        // Channel 1: any address with the game's short code.
        HandOffCase{"Channel1PostForm", 1, LaunchBy::PostForm, "",
                    "/game/qlnx/start?windowsize=max", Sent::TheLoginRequest,
                    "/game/qlnx/start?windowsize=max", kFilled, true},
        HandOffCase{"Channel1GetForm", 1, LaunchBy::GetForm, "", "/game/qlnx/start",
                    Sent::TheLoginRequest, "/game/qlnx/start" + kQuery, kRestored, true},
        HandOffCase{"Channel1LinkClick", 1, LaunchBy::LinkClick, "", "/game/qlnx/start",
                    Sent::TheLoginRequest, "/game/qlnx/start", kRestored, true},
        // Channel 17: the client form, always by address alone.
        HandOffCase{"Channel17PostForm", 17, LaunchBy::PostForm, "", "/game/17/start?client=pc",
                    Sent::AddressAlone, "/game/17/start?client=pc", kRestored, true},
        HandOffCase{"Channel17LinkClick", 17, LaunchBy::LinkClick, "",
                    "/game/17/start?client=pc&windowsize=max", Sent::AddressAlone,
                    "/game/17/start?client=pc&windowsize=max", kFilled, true},
        // Channel 17 leaves a load-game address to load; the launcher cannot show it and
        // completes an error page under that address, which hands the game address over alone.
        HandOffCase{"Channel17LoadGameCompleted", 17, LaunchBy::PostForm, kLoadGame,
                    "/game/17/start", Sent::AddressAlone, "/game/17/start", kRestored, true},
        // The launch named a new window or a frame, or came from a frame: the game window loads
        // the game all the same.
        HandOffCase{"Channel121LinkClickToNewWindow", 121, LaunchBy::LinkClick, kLoadGame,
                    "/game/121/start", Sent::TheLoginRequest, "/game/121/start", kRestored, true,
                    From::NewWindow},
        HandOffCase{"Channel121PostFormToFrame", 121, LaunchBy::PostForm, kLoadGame,
                    "/game/121/start", Sent::TheLoginRequest, "/game/121/start", kRestored, true,
                    From::NamedFrame},
        HandOffCase{"Channel121PostFormInFrame", 121, LaunchBy::PostForm, kLoadGame,
                    "/game/121/start", Sent::TheLoginRequest, "/game/121/start", kRestored, true,
                    From::Frame},
        HandOffCase{"Channel1LinkClickToNewWindow", 1, LaunchBy::LinkClick, "", "/game/qlnx/start",
                    Sent::TheLoginRequest, "/game/qlnx/start", kRestored, true, From::NewWindow},
        HandOffCase{"Channel1PostFormInFrame", 1, LaunchBy::PostForm, "", "/game/qlnx/start",
                    Sent::TheLoginRequest, "/game/qlnx/start", kRestored, true, From::Frame},
        HandOffCase{"Channel17LinkClickInFrame", 17, LaunchBy::LinkClick, "",
                    "/game/17/start?client=pc", Sent::AddressAlone, "/game/17/start?client=pc",
                    kRestored, true, From::Frame},
        // Channel 6 fills the work area and hides the title whatever the address says.
        HandOffCase{"Channel6PostForm", 6, LaunchBy::PostForm, kLoadGame, "/game/6/start",
                    Sent::TheLoginRequest, "/game/6/start", kFilled, false},
        HandOffCase{"Channel6OpenModeLink", 6, LaunchBy::LinkClick, "", "/game/6/start?openmode=1",
                    Sent::AddressAlone, "/game/6/start?openmode=1", kFilled, false}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace tavrel::e2e
