// The partner's side of the game's main road: login pages that launch the game the ways partner
// pages do, game pages the fixture server serves, and where the game window shows them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "harness/XSession.h"

namespace tavrel::e2e {

// How a login page launches the game.
enum class LaunchBy {
  PostForm,       // a form posted as application/x-www-form-urlencoded when the page loads
  MultipartForm,  // a form posted as multipart/form-data when the page loads
  GetForm,        // a form sent with GET when the page loads
  LinkClick,      // a link over the whole page, for the player to click
};

// What a login form sends: a name with a space, and a token whose characters the encodings change.
inline constexpr std::string_view kLoginUser = "player one";
inline constexpr std::string_view kLoginToken = "a+b&c=d/\xC3\xA9";
// The same fields as a form encodes them into a query or an urlencoded body.
inline constexpr std::string_view kLoginFieldsEncoded =
    "user=player+one&token=a%2Bb%26c%3Dd%2F%C3%A9";
// The same fields as a multipart body with that boundary.
[[nodiscard]] std::string LoginFieldsMultipart(const std::string& boundary);

// The session the login page keeps in a cookie, which the game's server must see again.
inline constexpr std::string_view kLoginCookie = "tavrel_session=player-one";

// How a login page launches the game, and where.
struct LoginLaunch {
  LaunchBy How = LaunchBy::PostForm;
  // The first address is launched at once; each further one from the same page once the fixture
  // server has answered AgainPath: a test holds that path and releases it when the next launch is
  // to come.
  std::vector<std::string> Addresses{};
  std::string AgainPath{};
  // Before each further launch the page asks for AgainPath, "/" and the number of launches made
  // so far, so that a test can answer for each launch on its own.
  bool AgainNamesTheLaunch = false;
  // The target of the form or link: empty for the page itself, "_blank" for a new window, or the
  // name of a frame of the page, which the page then holds.
  std::string Target{};
};
[[nodiscard]] std::string LaunchingLoginPage(const LoginLaunch& launch);

// A login page whose whole area is a frame showing the page at frame_path, where the player logs
// in.
[[nodiscard]] std::string FramedLoginPage(const std::string& frame_path);

// A game page: one colour over the whole page, larger than the screen, and a border of another
// colour round its body; the game window hides the overflow and clears the border when it fits
// the page.
inline constexpr Rgb kGamePageColour{0x20, 0x50, 0xC0};
inline constexpr Rgb kGameBorderColour{0xFF, 0xD7, 0x00};
[[nodiscard]] std::string GamePage(const std::string& title, Rgb colour = kGamePageColour);

// The game window's parts, in root coordinates for a window at its place: a 2-pixel margin, a
// 30-pixel title bar with the page's title at (152, 8), and the page below.
struct ScreenPoint {
  int X = 0;
  int Y = 0;
};
[[nodiscard]] ScreenPoint GamePageCentre(const WindowState& game);
// A point on the game page's body border, just below the title bar, while the border shows.
[[nodiscard]] ScreenPoint GamePageBorder(const WindowState& game);
// Asks, through the player's desktop settings below config_home, for scroll bars that stay on
// the screen rather than show while the page moves, so a page that scrolls always shows them.
void UseClassicScrollBars(const std::filesystem::path& config_home);
// Places at the right and at the bottom edge of the page where the engine would show scroll bars
// for a page larger than the window.
[[nodiscard]] std::vector<ScreenPoint> GamePageScrollBarPlaces(const WindowState& game);
// The title label's place in the title bar, where the page's title is written.
[[nodiscard]] Image CaptureTitleLabel(XSession& x, const WindowState& game);
// How many pixels of the label's place differ from the title bar's own colour: the title's ink.
[[nodiscard]] int TitleInk(const Image& label);
// The rightmost column of the label's place with ink, or -1 without any.
[[nodiscard]] int TitleInkRight(const Image& label);

}  // namespace tavrel::e2e
