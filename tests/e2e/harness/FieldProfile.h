// Desktops players really have, set up on the test's screen around the program: a real window
// manager with a panel, or fonts without a CJK family. A profile starts its programs before the
// program starts (they end with the test, after it) and may change the program's environment;
// a test runs a table of profile × case with FieldTest. Profiles of other kinds (compositors,
// scales) implement the same interface in files of their own.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness/E2eTest.h"

namespace tavrel::e2e {

// What a profile is given to set up its desktop.
struct FieldDesktop {
  const Sandbox& Home;
  std::string Display;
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
  // Whether a window manager places and constrains the program's windows.
  [[nodiscard]] virtual bool ManagesWindows() const { return false; }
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

inline constexpr int kTaskbarHeight = 30;

// A test under one profile, the table's other axis: SetUp starts the profile after the test's
// own set-up, before any program, and hands its environment to the program's next start.
class FieldTest : public E2eTest, public ::testing::WithParamInterface<FieldProfileMaker> {
 protected:
  void SetUp() override;

  [[nodiscard]] FieldProfile& Profile() { return *profile_; }
  // Saves the whole screen as name.png in the test's output folder, for a person to look at.
  void SaveScreen(const std::string& name);

  std::unique_ptr<FieldProfile> profile_;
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
