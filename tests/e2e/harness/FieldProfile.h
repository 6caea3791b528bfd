// Desktops players really have, set up on the test's screen around the program: a real window
// manager with a panel, a Wayland compositor running the program on its X server, or fonts
// without a CJK family. A profile starts its programs before the
// program starts (they end with the test, after it) and may change the program's environment;
// a test runs a table of profile × case with FieldTest. Profiles of other kinds (compositors,
// scales) implement the same interface in files of their own.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness/CompositorProfile.h"
#include "harness/E2eTest.h"

namespace tavrel::e2e {

// What a profile is given to set up its desktop.
struct FieldDesktop {
  const Sandbox& Home;
  std::string Display;
  // The test's output folder, where the desktop's programs write their logs (name.log).
  std::filesystem::path Output;
  // Starts a program of the desktop in the sandbox on Display, with the program's environment
  // and these changes; it ends with the test, after the program.
  std::function<Program&(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment)>
      StartPart;
  // Starts a session bus at the address the program's environment names.
  std::function<void()> StartSessionBus;
};

class FieldProfile {
 public:
  virtual ~FieldProfile() = default;
  // Sets the desktop up; answers nothing once it is ready for the program, else why not.
  [[nodiscard]] virtual std::optional<std::string> Start(const FieldDesktop& desktop) = 0;
  // Changes to the program's environment (a value replaces).
  [[nodiscard]] virtual std::map<std::string, std::string> ClientEnvironment() const { return {}; }
  // The monitor the player works on, where the program's windows come up: its place and size on
  // the screen.
  [[nodiscard]] virtual Box Monitor() const;
  // The height of the desktop's panel along the bottom of the monitor, which the work area
  // leaves out.
  [[nodiscard]] virtual int PanelHeight() const { return 0; }
  // Whether the desktop keeps a shown window where it placed it, whatever place the program
  // asks for (only the size follows), as Weston does.
  [[nodiscard]] virtual bool KeepsPlaces() const { return false; }
  // The X server the program runs on, where that is not the screen's own (a compositor's
  // Xwayland, shown on the screen); the screen shows what it draws and takes the pointer and
  // keys. Nothing for the screen's.
  [[nodiscard]] virtual std::optional<std::string> ProgramDisplay() const { return std::nullopt; }
  // The screen, where the profile brings one of its own in place of the test's (one of another
  // size); nothing for the test's.
  [[nodiscard]] virtual std::optional<std::string> ScreenDisplay() const { return std::nullopt; }
};

struct FieldProfileMaker {
  std::string Name;  // a test name's part: letters and digits
  std::function<std::unique_ptr<FieldProfile>()> Make;
};

inline void PrintTo(const FieldProfileMaker& maker, std::ostream* out) {
  *out << maker.Name;
}

// The bare screen every other test runs on: Xvfb, no window manager.
[[nodiscard]] FieldProfileMaker BareScreenProfile();
// GNOME's window manager on X11 (`mutter --x11`, with the session bus it asks for) and a panel
// of kTaskbarHeight pixels at the bottom of the screen, which the work area leaves out.
[[nodiscard]] FieldProfileMaker MutterProfile();
// Openbox, a window manager of the lighter desktops, with the same panel.
[[nodiscard]] FieldProfileMaker OpenboxProfile();
// A font configuration of the program's own that knows only the DejaVu families: no font has
// Chinese characters.
[[nodiscard]] FieldProfileMaker NoCjkFontProfile();
// One keyboard layout, as `setxkbmap <layout>` sets it (such as "ru": no Latin letters at all).
[[nodiscard]] FieldProfileMaker KeyboardLayoutProfile(const std::string& layout);
// Weston, with the program on its Xwayland: Weston's window over the whole screen shows its
// output, and the pointer and keys reach the program through it, as on a player's Weston.
[[nodiscard]] FieldProfileMaker WestonProfile();
// The same with two monitors side by side on a screen of the profile's own, 1920 x 1080 and,
// right of it, 1920 x 1200; the player works on the second, where the pointer is, so Weston
// places the program's windows there.
[[nodiscard]] FieldProfileMaker WestonTwoMonitorsProfile();
// The same with a smaller second monitor, 1280 x 1024, than the first, whose work area gives the
// program's windows their first size.
[[nodiscard]] FieldProfileMaker WestonSmallSecondMonitorProfile();

inline constexpr int kTaskbarHeight = 30;

// A test under one profile, the table's other axis: SetUp starts the profile after the test's
// own set-up, before any program, and hands its environment to the program's next start.
// x_ is the program's X server (its windows and their geometry); Screen() is where a player
// sees and acts, the same server unless the profile runs the program on one of its own.
class FieldTest : public E2eTest, public ::testing::WithParamInterface<FieldProfileMaker> {
 protected:
  void SetUp() override;
  void TearDown() override;

  [[nodiscard]] FieldProfile& Profile() { return *profile_; }
  [[nodiscard]] XSession& Screen() { return screen_ ? *screen_ : *x_; }
  // Saves the whole screen as name.png in the test's output folder, for a person to look at.
  void SaveScreen(const std::string& name);

  std::unique_ptr<FieldProfile> profile_;
  // The screen's own server where the program runs on another.
  std::unique_ptr<XSession> screen_;
};

// The gtest name of a profile parameter.
[[nodiscard]] std::string FieldProfileName(const ::testing::TestParamInfo<FieldProfileMaker>& info);

// The name of the keysym the key with that X key code types without modifiers, in the screen's
// keyboard map.
[[nodiscard]] std::string KeysymNameAt(const std::string& display, unsigned keycode);

// The WM_CLASS of a window (instance name, class name); nothing where it has none.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> WindowClass(
    const std::string& display, XWindow window);

}  // namespace tavrel::e2e
