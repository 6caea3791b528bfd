// The shaped launcher under compositors: with picom and Debian's sample settings (shadows on) its
// see-through parts show the desktop's picture, with no rectangle or shadow behind them, and the
// opaque region it declares is its shape, not its whole rectangle; under Weston with Xwayland the
// see-through parts show the desktop, not black.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/CompositorProfile.h"
#include "harness/E2eTest.h"
#include "harness/VirtualScreen.h"

namespace tavrel::e2e {
namespace {

constexpr int kLauncherWidth = 1134;
constexpr int kLauncherHeight = 691;
// How far picom's sample shadow (radius 7, offset -7,-7) reaches beyond a window.
constexpr int kShadowReach = 14;

// The launcher's controls that are not pictures, which the window's shape holds whole.
const std::vector<Box> kControlBoxes = {
    {370, 195, 675, 360}, {1050, 60, 36, 36},  {448, 119, 130, 60},
    {594, 119, 130, 60},  {741, 119, 130, 60}, {888, 120, 130, 60},
};

// Which of the launcher's pixels are see-through: those of its background picture as the build
// rendered it whose alpha is 0 and that no control covers, and the columns right of the picture.
std::vector<bool> SeeThroughPixels() {
  const std::string file = std::string{TAVREL_E2E_ART_DIR} + "/enter/background.png";
  GdkPixbuf* picture = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
  std::vector<bool> clear(static_cast<std::size_t>(kLauncherWidth * kLauncherHeight), true);
  if (!picture) {
    ADD_FAILURE() << "cannot read the launcher's picture " << file;
    return {};
  }
  const int width = gdk_pixbuf_get_width(picture);
  const int height = gdk_pixbuf_get_height(picture);
  const int channels = gdk_pixbuf_get_n_channels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  const guchar* pixels = gdk_pixbuf_read_pixels(picture);
  for (int y = 0; y < kLauncherHeight; ++y) {
    for (int x = 0; x < kLauncherWidth; ++x) {
      bool see_through = !AnyContains(kControlBoxes, x, y);
      if (see_through && x < width && y < height && gdk_pixbuf_get_has_alpha(picture)) {
        see_through = pixels[static_cast<std::ptrdiff_t>(y) * stride +
                             static_cast<std::ptrdiff_t>(x) * channels + 3] == 0;
      }
      clear[Index(x, y, kLauncherWidth)] = see_through;
    }
  }
  g_object_unref(picture);
  return clear;
}

class CompositedLauncher : public E2eTest {
 protected:
  // Starts picom with Debian's sample settings over the desktop's picture and waits until it
  // composites the screen.
  void StartPicom() {
    picture_ = std::make_unique<DesktopPicture>(VirtualScreen::Shared().Display(), kDesktopColour);
    const auto settings = sandbox_->ConfigHome() / "picom.conf";
    try {
      WritePicomSampleSettings(settings);
    } catch (const std::exception& error) {
      FAIL() << error.what();
    }
    Program& picom = StartDesktopPart("/usr/bin/picom", {"--config", settings.string()});
    ASSERT_TRUE(WaitFor([&] { return x_->SelectionOwned("_NET_WM_CM_S0") || picom.Exited(); }) &&
                !picom.Exited())
        << "picom does not composite the screen: " << picom.Status();
  }

  std::unique_ptr<DesktopPicture> picture_;
};

TEST_F(CompositedLauncher, PicomsShadowsLeaveTheSeeThroughPartsToTheDesktop) {
  StartPicom();
  ASSERT_FALSE(HasFailure());
  const std::vector<bool> clear = SeeThroughPixels();
  ASSERT_FALSE(clear.empty());

  Start(121);
  const Seen shown = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(shown.Held) << "the launcher is not shown; program " << program_->Status();
  const WindowState launcher = *shown.Last;
  ASSERT_EQ(launcher.Width, kLauncherWidth);
  ASSERT_EQ(launcher.Height, kLauncherHeight);

  // The screen around and under the launcher, as far as a shadow would reach.
  const int left = launcher.Left - kShadowReach;
  const int top = launcher.Top - kShadowReach;
  const int width = kLauncherWidth + 2 * kShadowReach;
  const int height = kLauncherHeight + 2 * kShadowReach;
  int shaded = 0;
  int hidden = 0;
  Image shot;
  // The login page fully opaque (picom fades windows in) and every see-through pixel, and the
  // band round the window, showing the desktop.
  const bool settled = WaitFor([&] {
    shot = x_->Capture(left, top, width, height);
    if (shot.At(kShadowReach + kPanelLeft + kPanelWidth / 2,
                kShadowReach + kPanelTop + kPanelHeight / 2) != kLoginPageColour) {
      return false;
    }
    shaded = 0;
    hidden = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int wx = x - kShadowReach;
        const int wy = y - kShadowReach;
        const bool inside = wx >= 0 && wy >= 0 && wx < kLauncherWidth && wy < kLauncherHeight;
        const bool see_through = !inside || clear[Index(wx, wy, kLauncherWidth)];
        const bool desktop = shot.At(x, y) == kDesktopColour;
        if (see_through && !desktop) {
          ++shaded;
        } else if (!see_through && desktop) {
          ++hidden;
        }
      }
    }
    return shaded == 0 && hidden == 0;
  });
  ASSERT_TRUE(shot.SavePng(OutputDir() / "launcher-picom.png"));
  EXPECT_TRUE(settled) << shaded << " see-through pixels (or pixels round the window) do not show "
                       << "the desktop and " << hidden << " pixels of the picture do";

  // What the launcher tells the compositor is opaque: its shape, nothing of the see-through parts.
  const auto region = OpaqueRegion(VirtualScreen::Shared().Display(), launcher.Id);
  ASSERT_TRUE(region) << "the launcher declares no opaque region";
  std::vector<bool> opaque(clear.size(), false);
  for (const Box& box : *region) {
    for (int y = std::max(box.Top, 0); y < std::min(box.Top + box.Height, kLauncherHeight); ++y) {
      for (int x = std::max(box.Left, 0); x < std::min(box.Left + box.Width, kLauncherWidth); ++x) {
        opaque[Index(x, y, kLauncherWidth)] = true;
      }
    }
  }
  int claimed = 0;
  int left_out = 0;
  for (std::size_t i = 0; i < clear.size(); ++i) {
    claimed += clear[i] && opaque[i] ? 1 : 0;
    left_out += !clear[i] && !opaque[i] ? 1 : 0;
  }
  EXPECT_EQ(claimed, 0) << "see-through pixels declared opaque, in " << region->size()
                        << " rectangles";
  EXPECT_EQ(left_out, 0) << "opaque pixels left out of the opaque region";
}

// --- Weston with Xwayland -------------------------------------------------------------------

// A screenshot Weston took of its output.
struct WestonShot {
  explicit WestonShot(const std::filesystem::path& file)
      : pixbuf(gdk_pixbuf_new_from_file(file.c_str(), nullptr)) {}
  ~WestonShot() {
    if (pixbuf) {
      g_object_unref(pixbuf);
    }
  }
  WestonShot(const WestonShot&) = delete;
  WestonShot& operator=(const WestonShot&) = delete;
  [[nodiscard]] Rgb At(int x, int y) const {
    const guchar* p = gdk_pixbuf_read_pixels(pixbuf) +
                      static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(pixbuf) +
                      static_cast<std::ptrdiff_t>(x) * gdk_pixbuf_get_n_channels(pixbuf);
    return {p[0], p[1], p[2]};
  }
  GdkPixbuf* pixbuf;
};

// The desktop's colour seen through something that darkens it, as Weston's own shadow below
// every undecorated X window does: the same hue, not black.
bool DesktopHue(Rgb colour) {
  const int red = colour.Red;
  return red >= kDesktopColour.Red / 4 && std::abs(red - colour.Blue) <= 2 &&
         std::abs(red - 4 * colour.Green) <= 8;
}

class WestonLauncher : public E2eTest {
 protected:
  void TearDown() override {
    // Closed while Xwayland still runs: the desktop parts end in E2eTest's TearDown.
    xwayland_.reset();
    E2eTest::TearDown();
  }

  // Starts Weston, headless with its software renderer and Xwayland, showing the desktop's colour
  // and no panel; answers Xwayland's display, or nothing when it does not come.
  std::optional<std::string> StartWeston() {
    const auto settings = sandbox_->ConfigHome() / "weston.ini";
    char colour[16];
    std::snprintf(colour, sizeof colour, "0xff%02x%02x%02x", kDesktopColour.Red,
                  kDesktopColour.Green, kDesktopColour.Blue);
    std::ofstream{settings} << "[core]\nxwayland=true\nidle-time=0\n\n[shell]\nbackground-color="
                            << colour << "\npanel-position=none\nlocking=false\n";
    Program& weston = StartDesktopPart(
        "/usr/bin/weston",
        {"--backend=headless-backend.so", "--use-pixman", "--width=1920", "--height=1080",
         "--debug", "--socket=" + kSocket, "--config=" + settings.string()},
        {{"XDG_RUNTIME_DIR", sandbox_->RuntimeDir().string()}});
    // Weston says which display its X server listens on.
    std::string display;
    const bool listening = WaitFor([&] {
      std::ifstream log{OutputDir() / "weston.log"};
      const std::string text{std::istreambuf_iterator<char>{log}, {}};
      const std::string said = "xserver listening on display ";
      const auto at = text.find(said);
      if (at != std::string::npos) {
        display = text.substr(at + said.size(), text.find('\n', at) - at - said.size());
      }
      return !display.empty() || weston.Exited();
    });
    if (!listening || weston.Exited()) {
      ADD_FAILURE() << "Weston does not start Xwayland: weston " << weston.Status();
      return std::nullopt;
    }
    return display;
  }

  // A screenshot of Weston's output, or nothing when Weston takes none.
  std::unique_ptr<WestonShot> Screenshot() {
    const auto folder = sandbox_->Home();
    for (const auto& entry : std::filesystem::directory_iterator{folder}) {
      if (entry.path().filename().string().starts_with("wayland-screenshot")) {
        std::filesystem::remove(entry.path());
      }
    }
    Program& shooter = StartDesktopPart(
        "/usr/bin/weston-screenshooter", {},
        {{"XDG_RUNTIME_DIR", sandbox_->RuntimeDir().string()}, {"WAYLAND_DISPLAY", kSocket}});
    if (!WaitFor([&] { return shooter.Exited(); }) || shooter.ExitCode() != 0) {
      return nullptr;
    }
    for (const auto& entry : std::filesystem::directory_iterator{folder}) {
      if (entry.path().filename().string().starts_with("wayland-screenshot")) {
        std::filesystem::copy_file(entry.path(), OutputDir() / "launcher-weston.png",
                                   std::filesystem::copy_options::overwrite_existing);
        auto shot = std::make_unique<WestonShot>(entry.path());
        return shot->pixbuf ? std::move(shot) : nullptr;
      }
    }
    return nullptr;
  }

  inline static const std::string kSocket = "wayland-tavrel";
  std::unique_ptr<XSession> xwayland_;
};

// Weston's X window manager draws a shadow below every undecorated X window; through an alpha
// channel the see-through parts show the desktop under that shadow, where without one Xwayland
// handed Weston black.
TEST_F(WestonLauncher, TheSeeThroughPartsShowTheDesktopNotBlack) {
  const std::vector<bool> clear = SeeThroughPixels();
  ASSERT_FALSE(clear.empty());
  const auto display = StartWeston();
  ASSERT_TRUE(display);
  try {
    xwayland_ = std::make_unique<XSession>(*display);
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
  environment_changes_["DISPLAY"] = *display;
  Start(121);
  std::optional<WindowState> launcher;
  ASSERT_TRUE(WaitFor([&] {
    launcher = xwayland_->FindWindow(program_->Pid(), "Form1");
    return launcher && launcher->Viewable;
  })) << "the launcher is not shown on Xwayland; program "
      << program_->Status();

  int dark = 0;
  bool page_shown = false;
  const bool settled = WaitFor([&] {
    const auto shot = Screenshot();
    if (!shot) {
      return false;
    }
    launcher = xwayland_->FindWindow(program_->Pid(), "Form1");
    if (!launcher || launcher->Left < 0 || launcher->Top < 0 ||
        launcher->Left + kLauncherWidth > gdk_pixbuf_get_width(shot->pixbuf) ||
        launcher->Top + kLauncherHeight > gdk_pixbuf_get_height(shot->pixbuf)) {
      return false;
    }
    const int left = launcher->Left;
    const int top = launcher->Top;
    page_shown = shot->At(left + kPanelLeft + kPanelWidth / 2,
                          top + kPanelTop + kPanelHeight / 2) == kLoginPageColour;
    dark = 0;
    for (int y = 0; y < kLauncherHeight; ++y) {
      for (int x = 0; x < kLauncherWidth; ++x) {
        if (clear[Index(x, y, kLauncherWidth)] && !DesktopHue(shot->At(left + x, top + y))) {
          ++dark;
        }
      }
    }
    return page_shown && dark == 0;
  });
  EXPECT_TRUE(settled) << (page_shown ? "" : "the login page does not show; ") << dark
                       << " see-through pixels do not show the desktop";
}

}  // namespace
}  // namespace tavrel::e2e
