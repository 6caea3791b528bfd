// A game page that paints no background of its own shows white in the game window, as in any
// browser, so its default black text stays readable.
#include <string>

#include "harness/E2eTest.h"
#include "harness/GamePages.h"

namespace tavrel::e2e {
namespace {

constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

using PageWithoutBackground = E2eTest;

TEST_F(PageWithoutBackground, ShowsWhiteInTheGameWindow) {
  server_->Route("/game/121/plain", {"<!DOCTYPE html><html><head><title>Plain</title></head>"
                                     "<body><p>Plain text, no colours of its own</p></body>"
                                     "</html>"});
  server_->Route(
      "/login/121",
      {LaunchingLoginPage({.How = LaunchBy::PostForm,
                           .Addresses = {"client://loadgame|" + Address("/game/121/plain")}})});
  Start(121);

  const Seen game = WaitForWindow("Form2", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(game.Held) << "the game window (role Form2) is not shown";
  // The title shows once the page's document has completed and the page is on the screen.
  ASSERT_TRUE(WaitFor([&] { return TitleInk(CaptureTitleLabel(*x_, *game.Last)) > 0; }))
      << "the title bar does not show the page's title";
  const ScreenPoint centre = GamePageCentre(*game.Last);
  Rgb seen;
  EXPECT_TRUE(WaitFor([&] {
    seen = x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0);
    return seen == kWhite;
  })) << "the game window shows "
      << seen << " behind a page without a background";
}

}  // namespace
}  // namespace tavrel::e2e
