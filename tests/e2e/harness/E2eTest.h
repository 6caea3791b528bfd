// The base of every end-to-end test: a sandboxed home, the fixture server on the test catalogue's
// port, a connection to the virtual screen, and the program built for one channel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/FixtureServer.h"
#include "harness/NetworkNamespace.h"
#include "harness/Program.h"
#include "harness/Sandbox.h"
#include "harness/WaitFor.h"
#include "harness/XSession.h"

namespace tavrel::e2e {

class StatusNotifierWatcher;

// The port the test catalogue's addresses name.
inline constexpr std::uint16_t kPort = TAVREL_E2E_PORT;

// The desktop behind the program's windows, so that see-through parts are recognisable.
inline constexpr Rgb kDesktopColour{0x80, 0x20, 0x80};

// What each test channel's login page shows: one colour over the whole page.
inline constexpr Rgb kLoginPageColour{0x3C, 0xB3, 0x71};

// A page with that title whose whole view shows colour, in a layer of its own (the launcher paints
// every login page's body dark), followed by more markup.
[[nodiscard]] std::string ColourPage(const std::string& title, Rgb colour,
                                     const std::string& more = {});

// Client geometry of the launcher's browser panel.
inline constexpr int kPanelLeft = 370;
inline constexpr int kPanelTop = 195;
inline constexpr int kPanelWidth = 675;
inline constexpr int kPanelHeight = 360;

// "http://127.0.0.1:PORT" followed by path.
[[nodiscard]] std::string Address(const std::string& path);

// Where tests leave screenshots and logs for a person to look at.
[[nodiscard]] std::filesystem::path OutputRoot();

std::ostream& operator<<(std::ostream& out, const WindowState& window);
std::ostream& operator<<(std::ostream& out, const Rgb& colour);
std::ostream& operator<<(std::ostream& out, const Point& point);

class E2eTest : public ::testing::Test {
 public:
  // The machine's own network, which the test process left for one of its own (main does);
  // nothing where it stayed on the machine's.
  [[nodiscard]] static const NetworkNamespace* MachineNetwork();
  static void SetMachineNetwork(std::unique_ptr<NetworkNamespace> network);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program built for channel from the test catalogue; with network, inside that
  // namespace. A second call ends the first program.
  Program& Start(int channel, const NetworkNamespace* network = nullptr);
  // The same with the program file at another place (a copy).
  Program& StartFile(const std::filesystem::path& executable,
                     const NetworkNamespace* network = nullptr);
  // Starts a part of the player's desktop (a bus, a tray, a compositor) in the sandbox, with the
  // program's environment and the given changes; it ends with the test, after the program.
  Program& StartDesktopPart(const std::string& executable,
                            const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment = {});
  // The desktop parts the tests use, each ready when the call returns (or the test has failed):
  // a session bus at the address the program's environment names (answered); Debian's trayer
  // holding the screen's XEmbed tray selection; a headless Wayland compositor whose socket is
  // named socket_name in the sandbox's runtime folder.
  std::string StartSessionBus();
  // A session bus with a panel's StatusNotifierWatcher on it; nothing, with the failure recorded,
  // where either cannot be had.
  std::unique_ptr<StatusNotifierWatcher> StartTrayWatcher();
  // The tray, height pixels high, with those changes to its environment, such as the DISPLAY of
  // a test's own screen.
  Program& StartXEmbedTray(const std::map<std::string, std::string>& environment = {},
                           int height = 24);
  void StartWaylandCompositor(const std::string& socket_name);
  // Where the program built for channel is.
  [[nodiscard]] static std::filesystem::path ProgramFile(int channel);

  // Waits until the program's window of that role exists and satisfies condition; answers the
  // last state seen (so a failure can show it) and whether the condition held.
  struct Seen {
    bool Held = false;
    std::optional<WindowState> Last;
  };
  [[nodiscard]] Seen WaitForWindow(const std::string& role,
                                   const std::function<bool(const WindowState&)>& condition);

  // Serves game_page at game_path and a login page for channel that launches it with a POST,
  // starts the program and answers the game window once it is shown and, where shows is given,
  // once that colour shows at the middle of its page. Nothing, with the failure recorded, where
  // either never happens.
  std::optional<WindowState> LaunchGame(const std::string& game_path, const std::string& game_page,
                                        int channel = 121, std::optional<Rgb> shows = std::nullopt);

  // This test's own output folder.
  [[nodiscard]] std::filesystem::path OutputDir() const;

  std::unique_ptr<Sandbox> sandbox_;
  std::unique_ptr<FixtureServer> server_;
  std::unique_ptr<XSession> x_;
  std::unique_ptr<Program> program_;
  // Changes to the program's environment for the next Start: a value replaces, nothing removes.
  std::map<std::string, std::optional<std::string>> environment_changes_;
  std::vector<std::unique_ptr<Program>> desktop_parts_;
};

}  // namespace tavrel::e2e
