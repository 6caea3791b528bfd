// Weston as a player runs it, with X programs on its Xwayland. Weston draws each output into a
// window of its own on the test screen (its X11 back end), so the screen shows its outputs as
// monitors would, and the pointer and keys the test sends there reach Weston's seat, which hands
// them to Xwayland: the program's windows are placed, drawn and reached through Weston alone.
#include "harness/FieldProfile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "harness/VirtualScreen.h"

namespace tavrel::e2e {
namespace {

namespace fs = std::filesystem;

// Whether the screen shows a pointer at that point of the desktop and nowhere around it: the
// pointer's picture starts at its hot spot and runs down and to the right, and the desktop shows
// above it and to its left.
bool PointerDrawnAt(XSession& screen, Point at) {
  constexpr int kAround = 12;
  constexpr int kMargin = 6;  // the picture's shadow and the hot spot's place in it
  const Image around = screen.Capture(at.X - kAround, at.Y - kAround, 3 * kAround, 3 * kAround);
  if (around.Width != 3 * kAround || around.Height != 3 * kAround) {
    return false;
  }
  bool drawn = false;
  for (int y = 0; y < around.Height; ++y) {
    for (int x = 0; x < around.Width; ++x) {
      const bool desktop = around.At(x, y) == kDesktopColour;
      if (x < kAround - kMargin || y < kAround - kMargin) {
        if (!desktop) {
          return false;
        }
      } else if (x < kAround + kMargin && y < kAround + kMargin && !desktop) {
        drawn = true;
      }
    }
  }
  return drawn;
}

// Weston's outputs, each a monitor at its place on the screen, left to right as Weston lays them
// out; the player works on the last.
class Weston final : public FieldProfile {
 public:
  explicit Weston(std::vector<Box> outputs) : outputs_(std::move(outputs)) {}

  std::optional<std::string> Start(const FieldDesktop& desktop) override {
    const fs::path executable = "/usr/bin/weston";
    if (!fs::exists(executable) || !fs::exists(kXwaylandServer)) {
      return "no weston or Xwayland: install the packages of scripts/packages.txt";
    }
    std::string screen_display = desktop.Display;
    const Box& last = outputs_.back();
    int width = 0;
    int height = 0;
    for (const Box& output : outputs_) {
      width = std::max(width, output.Left + output.Width);
      height = std::max(height, output.Top + output.Height);
    }
    if (width > VirtualScreen::kWidth || height > VirtualScreen::kHeight) {
      own_screen_ = std::make_unique<VirtualScreen>(width, height);
      if (!own_screen_->Start()) {
        return own_screen_->Error();
      }
      screen_display = own_screen_->Display();
    }
    // The desktop's colour behind the windows, no panel, no screen lock, the outputs' sizes.
    const fs::path settings = desktop.Home.ConfigHome() / "weston.ini";
    {
      char colour[16];
      std::snprintf(colour, sizeof colour, "0xff%02x%02x%02x", kDesktopColour.Red,
                    kDesktopColour.Green, kDesktopColour.Blue);
      std::ofstream out{settings};
      out << "[core]\nxwayland=true\nidle-time=0\n\n[shell]\nbackground-color=" << colour
          << "\npanel-position=none\nlocking=false\n";
      for (std::size_t i = 0; i < outputs_.size(); ++i) {
        out << "\n[output]\nname=screen" << i << "\nmode=" << outputs_[i].Width << "x"
            << outputs_[i].Height << "\n";
      }
    }
    Program& weston = desktop.StartPart(executable,
                                        {"--backend=x11-backend.so", "--use-pixman",
                                         "--output-count=" + std::to_string(outputs_.size()),
                                         "--socket=" + kSocket, "--config=" + settings.string()},
                                        {{"DISPLAY", screen_display}});
    // Weston names the display its X server will listen on.
    const bool named = WaitFor([&] {
      std::ifstream log{desktop.Output / "weston.log"};
      const std::string text{std::istreambuf_iterator<char>{log}, {}};
      const std::string said = "xserver listening on display ";
      const auto at = text.find(said);
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        display_ = text.substr(at + said.size(), text.find('\n', at) - at - said.size());
      }
      return !display_.empty() || weston.Exited();
    });
    if (!named || weston.Exited()) {
      return "Weston did not start Xwayland: weston " + weston.Status();
    }
    try {
      XSession screen{screen_display};
      // Each output's window at its place on the screen, as monitors side by side show them
      // (with no window manager on the screen, Weston's windows come up in its corner).
      for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const std::string title = "Weston Compositor - screen" + std::to_string(i);
        const Box& place = outputs_[i];
        const bool placed = WaitFor([&] {
          for (const WindowState& window : screen.ShownTopLevels()) {
            if (window.Title != title || window.Width != place.Width ||
                window.Height != place.Height) {
              continue;
            }
            if (window.Left == place.Left && window.Top == place.Top) {
              return true;
            }
            screen.MoveWindow(window.Id, place.Left, place.Top);
          }
          return weston.Exited();
        });
        if (!placed || weston.Exited()) {
          return "Weston's output " + std::to_string(i) + " is not shown at its place: weston " +
                 weston.Status();
        }
      }
      // The first client starts Xwayland; Weston's X window manager then takes its selection.
      XSession xwayland{display_};
      if (!WaitFor([&] { return xwayland.SelectionOwned("WM_S0") || weston.Exited(); }) ||
          weston.Exited()) {
        return "Weston does not manage Xwayland's windows: weston " + weston.Status();
      }
      // Weston's X11 back end moves its pointer by the difference between two moves of the
      // screen's pointer, and puts it where the screen's is only when the pointer enters its
      // output's window: from a crossing it missed or took too early (the pointer lay in the
      // window as it came), its pointer stays that far from the test's, which then clicks
      // where Weston's pointer is not. The pointer enters the window again until Weston draws
      // its pointer there, then moves to the monitor the player works on, where Weston puts new
      // windows, and Weston's pointer must follow it there too.
      const Point centre{last.Left + last.Width / 2, last.Top + last.Height / 2};
      const Point aside{centre.X - 100, centre.Y - 100};
      screen.MovePointer(aside.X, aside.Y);
      if (!WaitFor([&] {
            screen.CrossPointerAgain();
            return PointerDrawnAt(screen, aside) || weston.Exited();
          }) ||
          weston.Exited()) {
        return "Weston does not draw its pointer where the pointer entered its output: weston " +
               weston.Status();
      }
      screen.MovePointer(centre.X, centre.Y);
      if (!WaitFor([&] { return PointerDrawnAt(screen, centre) || weston.Exited(); }) ||
          weston.Exited()) {
        return "Weston's pointer does not follow the pointer's moves: weston " + weston.Status();
      }
    } catch (const std::exception& error) {
      return error.what();
    }
    return std::nullopt;
  }

  // As in a player's Weston session: the program must stay on X all the same.
  std::map<std::string, std::string> ClientEnvironment() const override {
    return {{"WAYLAND_DISPLAY", kSocket}};
  }
  Box Monitor() const override { return outputs_.back(); }
  bool KeepsPlaces() const override { return true; }
  std::optional<std::string> ProgramDisplay() const override { return display_; }
  std::optional<std::string> ScreenDisplay() const override {
    return own_screen_ ? std::optional{own_screen_->Display()} : std::nullopt;
  }

 private:
  inline static const std::string kSocket = "wayland-tavrel";
  static constexpr const char* kXwaylandServer = "/usr/bin/Xwayland";
  std::vector<Box> outputs_;
  std::unique_ptr<VirtualScreen> own_screen_;
  std::string display_;
};

}  // namespace

FieldProfileMaker WestonProfile() {
  return {"Weston", [] {
            return std::make_unique<Weston>(
                std::vector<Box>{{0, 0, VirtualScreen::kWidth, VirtualScreen::kHeight}});
          }};
}

FieldProfileMaker WestonTwoMonitorsProfile() {
  return {"WestonTwoMonitors", [] {
            return std::make_unique<Weston>(
                std::vector<Box>{{0, 0, VirtualScreen::kWidth, VirtualScreen::kHeight},
                                 {VirtualScreen::kWidth, 0, 1920, 1200}});
          }};
}

FieldProfileMaker WestonSmallSecondMonitorProfile() {
  return {"WestonSmallSecondMonitor", [] {
            return std::make_unique<Weston>(
                std::vector<Box>{{0, 0, VirtualScreen::kWidth, VirtualScreen::kHeight},
                                 {VirtualScreen::kWidth, 0, 1280, 1024}});
          }};
}

}  // namespace tavrel::e2e
