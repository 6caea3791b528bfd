/*
 * Builds the surroundings of one end-to-end test and takes them down again. SetUp connects to the
 * shared virtual screen, serves the login pages and empties the test's output folder; the start
 * methods then turn the sandbox into launches for the program and for the desktop's processes. The
 * bus, tray and Wayland helpers poll until their service answers or its process exits, and record
 * a nonfatal failure if it is not up. TearDown gathers evidence of a failure first, then ends the
 * program, the desktop parts, the X connection, the server and the sandbox in that order. The
 * machine's network sits in static storage and so outlasts single tests.
 */
#include "harness/E2eTest.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <utility>

#include "harness/GamePages.h"
#include "harness/TrayHosts.h"
#include "harness/VirtualScreen.h"

namespace tavrel::e2e {
namespace {

// Channels whose login page lives at /login/ID; channel 17's is /login17 (its address ends in a
// query key the program completes).
constexpr std::array kLoginChannels = {1, 6, 10, 40, 116, 121, 887, 974, 2};

// Answers a reference to the holder itself, so the getter and the setter below share one object;
// it is empty until the setter fills it.
std::unique_ptr<NetworkNamespace>& MachineNetworkHeld() {
  static std::unique_ptr<NetworkNamespace> network;
  return network;
}

std::string LoginPage(const std::string& title) {
  return ColourPage(title, kLoginPageColour);
}

// Opening with ate puts the position at the end, so tellg gives the size: a log of 10000 bytes is
// printed from byte 4000, one of 2500 from byte 0. A log that cannot be opened prints nothing.
void PrintLogEnd(const std::filesystem::path& log) {
  constexpr std::streamoff kEnd = 6000;
  std::ifstream in{log, std::ios::binary | std::ios::ate};
  if (!in)
    return;
  const std::streamoff size = in.tellg();
  const std::streamoff from = std::max<std::streamoff>(0, size - kEnd);
  in.seekg(from);
  const std::string text{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
  std::cerr << "--- the program's log" << (from > 0 ? ", its last part" : "") << " ---\n"
            << text << (text.empty() || text.back() == '\n' ? "" : "\n")
            << "--- end of the program's log ---\n";
}

}  // namespace

// The title and more enter the markup unescaped. The colour layer is a positioned element, so
// plain in-flow content in more is painted beneath it; what has to be seen needs a position of its
// own.
std::string ColourPage(const std::string& title, Rgb colour, const std::string& more) {
  // Room for '#', six hex digits and the terminating null: kLoginPageColour becomes "#3cb371".
  char css[8];
  std::snprintf(css, sizeof css, "#%02x%02x%02x", colour.Red, colour.Green, colour.Blue);
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head><body style=\"margin:0\"><div style=\"position:fixed;left:0;top:0;"
         "width:100%;height:100%;background:" +
         css + "\"></div>" + more + "</body></html>";
}

std::string Address(const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(kPort) + path;
}

std::filesystem::path OutputRoot() {
  return TAVREL_E2E_OUTPUT_DIR;
}

std::ostream& operator<<(std::ostream& out, const WindowState& window) {
  return out << (window.Viewable ? "viewable" : "not viewable") << " at " << window.Left << ","
             << window.Top << " size " << window.Width << "x" << window.Height << " title \""
             << window.Title << "\"";
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
  // The conversion to int prints numbers; a byte-sized channel would be streamed as a character.
  return out << "rgb(" << int{colour.Red} << "," << int{colour.Green} << "," << int{colour.Blue}
             << ")";
}

std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "(" << point.X << "," << point.Y << ")";
}

// A fatal failure only returns from this function, and googletest still calls TearDown afterwards,
// so members not reached here stay null there. A derived SetUp has to check HasFatalFailure before
// it goes on.
void E2eTest::SetUp() {
  VirtualScreen& screen = VirtualScreen::Shared();
  ASSERT_TRUE(screen.Running()) << screen.Error();
  sandbox_ = std::make_unique<Sandbox>();
  try {
    server_ = std::make_unique<FixtureServer>(kPort);
    x_ = std::make_unique<XSession>(screen.Display());
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
  for (const int channel : kLoginChannels) {
    server_->Route("/login/" + std::to_string(channel),
                   {LoginPage("Login " + std::to_string(channel))});
  }
  server_->Route("/login17", {LoginPage("Login 17")});
  x_->PaintDesktop(kDesktopColour);
  // With an error_code, a failed removal does not throw; the test then runs with older files still
  // in the folder.
  std::error_code ignored;
  std::filesystem::remove_all(OutputDir(), ignored);
}

void E2eTest::TearDown() {
  // The picture is taken while the program still runs, since its windows leave the screen with it.
  if (HasFailure() && x_) {
    const auto shot = OutputDir() / "failure.png";
    if (x_->CaptureScreen().SavePng(shot)) {
      std::cerr << "screen at the failure: " << shot.string() << "\n";
    }
  }
  if (program_) {
    const bool failed = HasFailure();
    if (failed) {
      std::cerr << "program " << program_->Status()
                << "; its log: " << (OutputDir() / "program.log").string() << "\n";
    }
    program_->Kill();
    // The next run overwrites the output folder, and a test runner keeps only what the test
    // printed: the log's end goes with the failure.
    if (failed)
      PrintLogEnd(OutputDir() / "program.log");
  }
  program_.reset();
  // Last started, first ended: a tray before the bus it may use.
  while (!desktop_parts_.empty()) {
    desktop_parts_.back()->Kill();
    desktop_parts_.pop_back();
  }
  x_.reset();
  server_.reset();
  // Last, because the bus and Wayland sockets of the processes ended above lie in its runtime
  // folder.
  sandbox_.reset();
}

// Works only while a test runs, as googletest has no current test otherwise. Parameterised tests
// have slashes in their names, which would make nested folders: "A/FieldTest.Shows/Mutter" becomes
// "A_FieldTest.Shows_Mutter".
std::filesystem::path E2eTest::OutputDir() const {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string{info->test_suite_name()} + "." + info->name();
  for (char& c : name) {
    if (c == '/') {
      c = '_';
    }
  }
  return OutputRoot() / name;
}

std::filesystem::path E2eTest::ProgramFile(int channel) {
  return std::filesystem::path{TAVREL_E2E_PROGRAM_DIR} / ("tavrel_e2e_" + std::to_string(channel));
}

const NetworkNamespace* E2eTest::MachineNetwork() {
  return MachineNetworkHeld().get();
}

// Setting a new network destroys the one held before, and pointers MachineNetwork gave out for it
// dangle.
void E2eTest::SetMachineNetwork(std::unique_ptr<NetworkNamespace> network) {
  MachineNetworkHeld() = std::move(network);
}

Program& E2eTest::Start(int channel, const NetworkNamespace* network) {
  return StartFile(ProgramFile(channel), network);
}

Program& E2eTest::StartFile(const std::filesystem::path& executable,
                            const NetworkNamespace* network) {
  // The earlier program is gone even when the check below throws, and references to it from
  // earlier starts are no longer valid.
  program_.reset();
  if (!std::filesystem::exists(executable)) {
    throw std::runtime_error("no program at " + executable.string() +
                             "; build the e2e_tests target");
  }
  Launch launch = SandboxedLaunch(*sandbox_, executable, VirtualScreen::Shared().Display(),
                                  OutputDir() / "program.log");
  // The changes stay in the map, so another start in the same test applies them again. An empty
  // string still sets the variable; only nullopt removes it.
  for (const auto& [name, value] : environment_changes_) {
    if (value) {
      launch.Environment[name] = *value;
    } else {
      launch.Environment.erase(name);
    }
  }
  launch.Network = network;
  program_ = std::make_unique<Program>(launch);
  return *program_;
}

Program& E2eTest::StartDesktopPart(const std::string& executable,
                                   const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment) {
  // The log takes the executable's file name, so /usr/bin/trayer writes to trayer.log.
  // environment_changes_ is not applied here, only the environment passed in.
  Launch launch = SandboxedLaunch(
      *sandbox_, executable, VirtualScreen::Shared().Display(),
      OutputDir() / (std::filesystem::path{executable}.filename().string() + ".log"));
  launch.Arguments = arguments;
  for (const auto& [name, value] : environment) {
    launch.Environment[name] = value;
  }
  // Each part is held by pointer, so the reference answered stays valid when later parts make the
  // vector grow.
  desktop_parts_.push_back(std::make_unique<Program>(launch));
  return *desktop_parts_.back();
}

namespace {

// Whether something accepts connections on the Unix socket at path.
bool Listening(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The path needs room for its terminating null. One that is too long counts as not listening, so
  // a caller waiting on it runs into its timeout.
  if (text.size() >= sizeof address.sun_path) {
    return false;
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  // A socket file alone is not enough: connect succeeds only once a server listens on it. The
  // connection is closed again unused.
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

std::unique_ptr<StatusNotifierWatcher> E2eTest::StartTrayWatcher() {
  const std::string address = StartSessionBus();
  // StartSessionBus answers its address even when the bus failed, so the failure is read from the
  // test. Any failure recorded earlier in the test ends this call too.
  if (::testing::Test::HasFailure())
    return nullptr;
  try {
    return std::make_unique<StatusNotifierWatcher>(address);
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
    return nullptr;
  }
}

std::string E2eTest::StartSessionBus() {
  const auto socket = sandbox_->RuntimeDir() / "bus";
  std::string address = "unix:path=" + socket.string();
  // With --nofork the daemon stays in the process started here, so Exited and Status speak of the
  // daemon itself.
  Program& bus = StartDesktopPart("/usr/bin/dbus-daemon",
                                  {"--session", "--nofork", "--nopidfile", "--address=" + address});
  // Waiting for the exit as well reports a daemon that dies at once without sitting out the
  // timeout; the second check tells the two outcomes apart.
  EXPECT_TRUE(WaitFor([&] { return Listening(socket) || bus.Exited(); }) && !bus.Exited())
      << "the session bus did not start: dbus-daemon " << bus.Status();
  return address;
}

Program& E2eTest::StartXEmbedTray(const std::map<std::string, std::string>& environment,
                                  int height) {
  Program& tray =
      StartDesktopPart("/usr/bin/trayer",
                       {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                        "--height", std::to_string(height), "--SetDockType", "false"},
                       environment);
  // The selection is looked up through x_, so a DISPLAY given in environment has to name the
  // display x_ is connected to.
  EXPECT_TRUE(WaitFor([&] { return x_->SelectionOwned("_NET_SYSTEM_TRAY_S0") || tray.Exited(); }) &&
              !tray.Exited())
      << "trayer did not become the XEmbed tray: " << tray.Status();
  return tray;
}

void E2eTest::StartWaylandCompositor(const std::string& socket_name) {
  const auto socket = sandbox_->RuntimeDir() / socket_name;
  // A Wayland compositor creates its named socket under XDG_RUNTIME_DIR, which is set here so that
  // the socket appears at the path polled below.
  Program& weston = StartDesktopPart(
      "/usr/bin/weston",
      {"--backend=headless-backend.so", "--socket=" + socket_name, "--idle-time=0"},
      {{"XDG_RUNTIME_DIR", sandbox_->RuntimeDir().string()}});
  EXPECT_TRUE(WaitFor([&] { return Listening(socket) || weston.Exited(); }) && !weston.Exited())
      << "the Wayland compositor did not start: weston " << weston.Status();
}

std::optional<WindowState> E2eTest::LaunchGame(const std::string& game_path,
                                               const std::string& game_page, int channel,
                                               std::optional<Rgb> shows) {
  // Both routes are in place before the program starts and asks for its login page. The page goes
  // to /login/ID, so channel has to be one whose login page lives there, which 17 is not.
  server_->Route(game_path, {game_page});
  server_->Route("/login/" + std::to_string(channel),
                 {LaunchingLoginPage({.How = LaunchBy::PostForm,
                                      .Addresses = {"client://loadgame|" + Address(game_path)}})});
  Start(channel);
  const Seen game = WaitForWindow("Form2", [](const WindowState& w) { return w.Viewable; });
  if (!game.Held) {
    ADD_FAILURE() << "the game window is not shown: "
                  << (game.Last ? ::testing::PrintToString(*game.Last) : "none") << "; program "
                  << program_->Status();
  }
  if (!game.Held)
    return std::nullopt;
  if (shows) {
    // A viewable window may not have painted its page yet, so one pixel at the page's centre is
    // polled until it has exactly the wanted colour.
    const ScreenPoint centre = GamePageCentre(*game.Last);
    const bool shown =
        WaitFor([&] { return x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0) == *shows; });
    EXPECT_TRUE(shown) << "the game page does not show";
    if (!shown)
      return std::nullopt;
  }
  // Looked up afresh, as the window may have moved or changed its title since the first wait.
  return x_->FindWindow(program_->Pid(), "Form2");
}

// Needs a started program, whose process id picks the window. Last is overwritten at each poll, so
// after a timeout it is empty if the window had gone by then, even when it was seen before. The
// condition is called only with a window that exists.
E2eTest::Seen E2eTest::WaitForWindow(const std::string& role,
                                     const std::function<bool(const WindowState&)>& condition) {
  Seen seen;
  seen.Held = WaitFor([&] {
    seen.Last = x_->FindWindow(program_->Pid(), role);
    return seen.Last && condition(*seen.Last);
  });
  return seen;
}

}  // namespace tavrel::e2e
