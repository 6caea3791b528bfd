// The program on a 3840 x 2160 screen scaled by two (GDK_SCALE=2), as on a player's 4K monitor:
// the launcher at twice its size, drawn from the artwork rendered at twice the size pixel for
// pixel (no picture enlarged, no seam round the close button) and shaped to that picture; window
// icons from 16 to 256 pixels; the tray icon at every size a panel may want, with its name where
// the icon is installed, and whole and sharp in an XEmbed tray that is not scaled.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/Artwork.h"
#include "harness/CompositorProfile.h"
#include "harness/E2eTest.h"
#include "harness/GamePages.h"
#include "harness/TrayHosts.h"
#include "harness/VirtualScreen.h"

namespace tavrel::e2e {
namespace {

constexpr int kScale = 2;
constexpr int kScreenWidth = 3840;
constexpr int kScreenHeight = 2160;

// The launcher's controls that are not pictures, in designed pixels.
const std::vector<Box> kControlBoxes = {
    {370, 195, 675, 360}, {1050, 60, 36, 36},  {448, 119, 130, 60}, {594, 119, 130, 60},
    {741, 119, 130, 60},  {888, 120, 130, 60}, {971, 582, 64, 13},
};
constexpr Box kCloseButton{1050, 60, 36, 36};

// The tray icon's designed size.
constexpr int kTrayIconUnits = 16;

// A screen of its own, 3840 x 2160, on which the program runs with GDK_SCALE=2.
class ScaledScreen : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(screen_.Start()) << screen_.Error();
    x_ = std::make_unique<XSession>(screen_.Display());
    x_->PaintDesktop(kDesktopColour);
    environment_changes_["DISPLAY"] = screen_.Display();
    environment_changes_["GDK_SCALE"] = std::to_string(kScale);
  }

  // The launcher once its login page shows.
  std::optional<WindowState> ShowLauncher() {
    Start(121);
    const Seen shown = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
    EXPECT_TRUE(shown.Held) << "the launcher is not shown; program " << program_->Status();
    if (!shown.Held) {
      return std::nullopt;
    }
    const WindowState& launcher = *shown.Last;
    EXPECT_TRUE(WaitFor([&] {
      return x_->Capture(launcher.Left + (kPanelLeft + kPanelWidth / 2) * kScale,
                         launcher.Top + (kPanelTop + kPanelHeight / 2) * kScale, 1, 1)
                 .At(0, 0) == kLoginPageColour;
    })) << "the login page does not show";
    return launcher;
  }

  VirtualScreen screen_{kScreenWidth, kScreenHeight};
};

TEST_F(ScaledScreen, TheLauncherShowsAndIsShapedByTheArtworkAtTwiceItsSize) {
  const Picture background("enter/background@2x.png");
  const Picture close("enter/close-normal@2x.png");
  ASSERT_TRUE(background.pixbuf && close.pixbuf) << "the build made no artwork at twice the size";
  ASSERT_EQ(background.Width(), 1115 * kScale);

  const auto shown = ShowLauncher();
  ASSERT_TRUE(shown);
  const WindowState& launcher = *shown;
  // At its designed place and size, in the screen's pixels.
  EXPECT_EQ(launcher.Left, 360 * kScale);
  EXPECT_EQ(launcher.Top, 125 * kScale);
  ASSERT_EQ(launcher.Width, 1134 * kScale);
  ASSERT_EQ(launcher.Height, 691 * kScale);
  x_->MovePointer(10, 10);

  const std::vector<Box> shape =
      ShapeBoxes(screen_.Display(), launcher.Id, XSession::Shape::Bounding);
  const std::vector<Box> input = ShapeBoxes(screen_.Display(), launcher.Id, XSession::Shape::Input);
  std::vector<bool> shown_at(static_cast<std::size_t>(launcher.Width * launcher.Height), false);
  std::vector<bool> input_at(shown_at.size(), false);
  for (const auto& [boxes, marks] : {std::pair{&shape, &shown_at}, std::pair{&input, &input_at}}) {
    for (const Box& box : *boxes) {
      for (int y = std::max(box.Top, 0); y < std::min(box.Top + box.Height, launcher.Height); ++y) {
        for (int x = std::max(box.Left, 0); x < std::min(box.Left + box.Width, launcher.Width);
             ++x) {
          (*marks)[Index(x, y, launcher.Width)] = true;
        }
      }
    }
  }

  // Every pixel of the picture that no control covers: opaque ones show the picture's own pixel
  // and belong to the shape; see-through ones show the desktop and take no pointer.
  const Image shot = x_->Capture(launcher.Left, launcher.Top, launcher.Width, launcher.Height);
  ASSERT_TRUE(shot.SavePng(OutputDir() / "launcher-scale-2.png"));
  int other_colour = 0;
  int not_shaped = 0;
  int shaped_clear = 0;
  for (int y = 0; y < launcher.Height; ++y) {
    for (int x = 0; x < launcher.Width; ++x) {
      if (AnyContains(kControlBoxes, x / kScale, y / kScale)) {
        continue;
      }
      const auto at = Index(x, y, launcher.Width);
      const bool opaque = x < background.Width() && background.Alpha(x, y) == 255;
      if (opaque) {
        other_colour += shot.At(x, y) == background.Colour(x, y) ? 0 : 1;
        not_shaped += shown_at[at] && input_at[at] ? 0 : 1;
      } else {
        shaped_clear += !shown_at[at] && !input_at[at] && shot.At(x, y) == kDesktopColour ? 0 : 1;
      }
    }
  }
  EXPECT_EQ(other_colour, 0) << "pixels of the picture differ from the artwork at twice the size";
  EXPECT_EQ(not_shaped, 0) << "opaque pixels of the picture are cut out of the window's shape";
  EXPECT_EQ(shaped_clear, 0) << "see-through pixels of the picture are part of the window";

  // The close button is its skin at twice the size to the last pixel: no seam of the panel's
  // colour round it.
  int seam = 0;
  for (int y = 0; y < close.Height(); ++y) {
    for (int x = 0; x < close.Width(); ++x) {
      seam += shot.At(kCloseButton.Left * kScale + x, kCloseButton.Top * kScale + y) ==
                      close.Colour(x, y)
                  ? 0
                  : 1;
    }
  }
  EXPECT_EQ(seam, 0) << "pixels of the close button differ from its skin at twice the size";

  // Window icons for every size a desktop shows, up to a switcher's 256 pixels.
  std::vector<std::pair<int, int>> icons = WindowIconSizes(screen_.Display(), launcher.Id);
  std::sort(icons.begin(), icons.end());
  EXPECT_EQ(
      icons,
      (std::vector<std::pair<int, int>>{
          {16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {96, 96}, {128, 128}, {256, 256}}));
}

// The game window's title bar: its logo and its buttons are the artwork at twice the size, pixel
// for pixel.
TEST_F(ScaledScreen, TheGameWindowsTitleBarShowsTheArtworkAtTwiceItsSize) {
  const Picture logo("game/logo@2x.png");
  const Picture exit("game/exit-normal@2x.png");
  ASSERT_TRUE(logo.pixbuf && exit.pixbuf) << "the build made no artwork at twice the size";
  const auto game = LaunchGame("/game/121/start", GamePage("Tavrel"), 121, kGamePageColour);
  ASSERT_TRUE(game);
  x_->MovePointer(10, 10);
  const WindowState& window = *game;
  const Image shot = x_->Capture(window.Left, window.Top, window.Width, 34 * kScale);
  ASSERT_TRUE(shot.SavePng(OutputDir() / "title-bar-scale-2.png"));

  // The logo at (2, 2) of the window; the exit button last of the five, 5 pixels from the right
  // end of the title bar, which ends 2 pixels from the window's edge.
  struct Placed {
    const char* Name;
    const Picture& Art;
    int Left;
  };
  for (const Placed& placed : {Placed{"logo", logo, 2 * kScale},
                               Placed{"exit button", exit, window.Width - (2 + 5 + 31) * kScale}}) {
    EXPECT_EQ(DifferingPixels(placed.Art, shot, placed.Left, 2 * kScale), 0)
        << "pixels of the " << placed.Name << " differ from the artwork at twice the size";
  }
}

// --- Tray icon --------------------------------------------------------------------------------

struct TrayIconCase {
  std::string Name;
  bool IconInstalled;
  std::string IconName;
};

void PrintTo(const TrayIconCase& c, std::ostream* out) {
  *out << c.Name;
}

class ScaledTray : public ScaledScreen, public ::testing::WithParamInterface<TrayIconCase> {};

// A panel picks the size it shows from the item's pixmaps, 16 to 64 pixels and twice that on a
// screen scaled by two; where the icon is installed it may look its name up in its theme.
TEST_P(ScaledTray, TheItemOffersTheIconAtEverySizeAPanelShows) {
  if (GetParam().IconInstalled) {
    const auto apps = sandbox_->DataHome() / "icons/hicolor/48x48/apps";
    std::filesystem::create_directories(apps);
    std::filesystem::copy_file(std::string{TAVREL_E2E_ICON_DIR} + "/48x48/apps/tavrel.png",
                               apps / "tavrel.png");
  }
  std::unique_ptr<StatusNotifierWatcher> watcher = StartTrayWatcher();
  ASSERT_TRUE(watcher);
  const auto game = LaunchGame("/game/121/start", GamePage("Tavrel"), 121, kGamePageColour);
  ASSERT_TRUE(game);
  const ScreenPoint centre = GamePageCentre(*game);
  x_->Click(centre.X, centre.Y);
  x_->PressKeys({"F9"});
  ASSERT_TRUE(WaitFor([&] { return watcher->LiveItems().size() == 1; }))
      << "F9 puts no item in the tray";
  const std::string item = watcher->LiveItems().front();

  std::vector<std::pair<int, int>> sizes = watcher->IconPixmapSizes(item);
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{16, 16},
                                                     {22, 22},
                                                     {24, 24},
                                                     {32, 32},
                                                     {44, 44},
                                                     {48, 48},
                                                     {64, 64},
                                                     {96, 96},
                                                     {128, 128}}));
  EXPECT_EQ(watcher->StringProperty(item, "IconName"), GetParam().IconName);
}

INSTANTIATE_TEST_SUITE_P(Icons, ScaledTray,
                         ::testing::Values(TrayIconCase{"NotInstalled", false, ""},
                                           TrayIconCase{"Installed", true, "tavrel"}),
                         [](const auto& info) { return info.param.Name; });

struct XEmbedTrayCase {
  int Scale;       // the program's
  int TrayHeight;  // in pixels
};

void PrintTo(const XEmbedTrayCase& c, std::ostream* out) {
  *out << "scale " << c.Scale << ", tray " << c.TrayHeight << " pixels high";
}

// An XEmbed tray of scale 1 (trayer) gives the icon a socket whose size it counts in the screen's
// pixels; a program scaled by two sees half of it. Whatever the program's scale, the icon shows
// whole and sharp, as the artwork rendered for its size in pixels: its designed 16 units, shrunk
// to the socket's height where that is less (22 pixels in trayer's 24-pixel bar, where 16 units
// are 32).
class XEmbedTrayAtScale : public ScaledScreen,
                          public ::testing::WithParamInterface<XEmbedTrayCase> {};

TEST_P(XEmbedTrayAtScale, TheIconShowsWholeAtTheSocketsSize) {
  const int scale = GetParam().Scale;
  environment_changes_["GDK_SCALE"] = std::to_string(scale);
  const pid_t tray = StartXEmbedTray({{"DISPLAY", screen_.Display()}}, GetParam().TrayHeight).Pid();
  ASSERT_FALSE(HasFailure());
  const auto game = LaunchGame("/game/121/start", GamePage("Tavrel"), 121, kGamePageColour);
  ASSERT_TRUE(game);
  const ScreenPoint centre = GamePageCentre(*game);
  x_->Click(centre.X, centre.Y);
  x_->PressKeys({"F9"});

  // The icon's window in the tray, and whether the rendering for the icon's size shows whole
  // somewhere in it.
  std::optional<WindowState> icon;
  Image shot;
  int side = 0;
  const auto shows_whole = [&] {
    icon.reset();
    for (const WindowState& panel : x_->WindowsOf(tray)) {
      for (const WindowState& window : x_->WindowsOfInside(program_->Pid(), panel.Id)) {
        if (window.Viewable) {
          icon = window;
        }
      }
    }
    if (!icon) {
      return false;
    }
    shot = x_->Capture(icon->Left, icon->Top, icon->Width, icon->Height);
    side = std::min(kTrayIconUnits * scale, icon->Height);
    const Picture art("sizes/game/tray/" + std::to_string(side) + ".png");
    if (!art.pixbuf) {
      return false;
    }
    return FindPicture(art, shot).has_value();
  };
  const bool whole = WaitFor(shows_whole);
  if (icon) {
    EXPECT_TRUE(shot.SavePng(OutputDir() / "tray-icon.png"));
  }
  ASSERT_TRUE(icon) << "F9 puts no icon in the tray";
  EXPECT_TRUE(whole) << "the tray's " << icon->Width << " x " << icon->Height
                     << " socket does not show the icon rendered at " << side << " pixels whole";
}

INSTANTIATE_TEST_SUITE_P(Trays, XEmbedTrayAtScale,
                         ::testing::Values(XEmbedTrayCase{1, 24}, XEmbedTrayCase{2, 24},
                                           XEmbedTrayCase{2, 48}),
                         [](const auto& info) {
                           return "Scale" + std::to_string(info.param.Scale) + "Tray" +
                                  std::to_string(info.param.TrayHeight);
                         });

}  // namespace
}  // namespace tavrel::e2e
