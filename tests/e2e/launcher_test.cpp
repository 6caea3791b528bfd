// The launcher as the player sees and uses it: the login page inside its shaped window, the close
// button that ends the program, and the game's web process started by the player's first click.
#include <optional>
#include <string>

#include "harness/E2eTest.h"
#include "harness/WebProcesses.h"

namespace tavrel::e2e {
namespace {

// Client geometry of the launcher's parts.
constexpr int kCloseButtonCentreX = 1050 + 18;
constexpr int kCloseButtonCentreY = 60 + 18;
constexpr int kPictureWidth = 1115;  // the columns right of it are see-through

// The middle of the launcher's browser panel, at root coordinates: where the login page shows.
Point PageMiddle(const WindowState& launcher) {
  return {launcher.Left + kPanelLeft + kPanelWidth / 2,
          launcher.Top + kPanelTop + kPanelHeight / 2};
}

class Launcher : public E2eTest {
 protected:
  // The launcher once its login page shows: the player acts only then, since a click sent the
  // moment the window maps can, on a loaded machine, land before its buttons take input.
  std::optional<WindowState> LauncherWithItsLoginPage() {
    const Seen shown = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
    EXPECT_TRUE(shown.Held) << "the launcher (role Form1) is not shown";
    if (!shown.Held)
      return std::nullopt;
    const Point page = PageMiddle(*shown.Last);
    const bool page_shown =
        WaitFor([&] { return x_->Capture(page.X, page.Y, 1, 1).At(0, 0) == kLoginPageColour; });
    EXPECT_TRUE(page_shown) << "the login page does not show";
    if (!page_shown)
      return std::nullopt;
    return shown.Last;
  }
};

TEST_F(Launcher, ShowsTheLoginPageInsideItsShapedWindow) {
  Start(121);
  const Seen shown = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(shown.Held) << "the launcher (role Form1) is not shown";
  const WindowState launcher = *shown.Last;

  const Point page = PageMiddle(launcher);
  Rgb seen_colour;
  const bool page_shown = WaitFor([&] {
    seen_colour = x_->Capture(page.X, page.Y, 1, 1).At(0, 0);
    return seen_colour == kLoginPageColour;
  });

  const Image shot = x_->Capture(launcher.Left, launcher.Top, launcher.Width, launcher.Height);
  ASSERT_TRUE(shot.SavePng(OutputRoot() / "launcher.png"));
  ASSERT_TRUE(page_shown) << "the middle of the browser panel shows " << seen_colour
                          << ", not the login page's " << kLoginPageColour;
  ASSERT_EQ(shot.Width, 1134);
  ASSERT_EQ(shot.Height, 691);

  // The artwork leaves the rightmost columns in the window's key colour: the desktop shows there.
  int opaque = 0;
  for (int y = 0; y < shot.Height; ++y) {
    for (int x = kPictureWidth; x < shot.Width; ++x) {
      opaque += shot.At(x, y) == kDesktopColour ? 0 : 1;
    }
  }
  EXPECT_EQ(opaque, 0) << "pixels right of the picture are not see-through";
  EXPECT_NE(shot.At(kCloseButtonCentreX, kCloseButtonCentreY), kDesktopColour)
      << "the close button is see-through";
}

TEST_F(Launcher, CloseButtonEndsTheProgramWithExitCodeZero) {
  Program& program = Start(121);
  const std::optional<WindowState> shown = LauncherWithItsLoginPage();
  ASSERT_TRUE(shown);
  const WindowState& launcher = *shown;
  ASSERT_FALSE(program.Exited()) << program.Status();

  x_->Click(launcher.Left + kCloseButtonCentreX, launcher.Top + kCloseButtonCentreY);

  ASSERT_TRUE(WaitFor([&] { return program.Exited(); }))
      << "the program still runs after its close button was clicked";
  EXPECT_EQ(program.ExitCode(), 0) << program.Status();
}

// Until the player does something in the login page only the launcher's web process runs; the
// first click starts the game's, so that it is ready by the time the login is sent.
TEST_F(Launcher, TheFirstClickInTheLoginPageStartsTheGamesWebProcess) {
  Start(121);
  const std::optional<WindowState> launcher = LauncherWithItsLoginPage();
  ASSERT_TRUE(launcher);
  const Point page = PageMiddle(*launcher);
  EXPECT_EQ(WebProcessesOf(program_->Pid()).size(), 1U)
      << "the game's web process runs before the player did anything";

  x_->Click(page.X, page.Y);
  EXPECT_TRUE(WaitFor([&] { return WebProcessesOf(program_->Pid()).size() == 2; }))
      << WebProcessesOf(program_->Pid()).size() << " web processes after the click";
}

// The game page's first picture waits for the engine to start painting with the GPU in its
// process, the driver compiling its shaders. A page of the program's own, drawn unseen on that
// process as it starts, pays that while the player types, and is let go once drawn. The engine
// names the threads that paint for a page with the GPU "SkiaGPUWorker": the hidden game window's
// blank page has none, the warm-up page has them while it lives.
TEST_F(Launcher, TheGamesProcessPaintsAPageUnseenAheadOfTheGameAndLetsItGo) {
  Start(121);
  const std::optional<WindowState> launcher = LauncherWithItsLoginPage();
  ASSERT_TRUE(launcher);
  const Point page = PageMiddle(*launcher);
  const std::size_t windows = x_->WindowsOf(program_->Pid()).size();
  x_->Click(page.X, page.Y);
  ASSERT_TRUE(WaitFor([&] { return WebProcessesOf(program_->Pid()).size() == 2; }))
      << WebProcessesOf(program_->Pid()).size() << " web processes after the click";
  const pid_t game = YoungestWebProcessOf(program_->Pid());
  constexpr const char* kGpuPainter = "SkiaGPUWorker";

  EXPECT_TRUE(WaitFor([&] { return ThreadsNamed(game, kGpuPainter) > 0; }))
      << "the game's web process paints nothing with the GPU before the game";
  // The page is drawn in no window of the desktop's.
  EXPECT_EQ(x_->WindowsOf(program_->Pid()).size(), windows);
  EXPECT_TRUE(WaitFor([&] { return ThreadsNamed(game, kGpuPainter) == 0; }))
      << ThreadsNamed(game, kGpuPainter) << " GPU painting threads are left for the page";
  const std::optional<WindowState> window = x_->FindWindow(program_->Pid(), "Form2");
  EXPECT_FALSE(window && window->Viewable) << "the game window shows before the game";
  EXPECT_EQ(WebProcessesOf(program_->Pid()).size(), 2U);
}

}  // namespace
}  // namespace tavrel::e2e
