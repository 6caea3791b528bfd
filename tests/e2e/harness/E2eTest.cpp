#include "harness/E2eTest.h"

#include <array>

#include "harness/VirtualScreen.h"

namespace tavrel::e2e {
namespace {

// Channels whose login page lives at /login/ID; channel 17's is /login17 (its address ends in a
// query key the program completes).
constexpr std::array kLoginChannels = {1, 6, 10, 40, 116, 121, 887, 974, 2};

std::string LoginPage(const std::string& title) {
  return ColourPage(title, kLoginPageColour);
}

}  // namespace

std::string ColourPage(const std::string& title, Rgb colour, const std::string& more) {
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
  return out << "rgb(" << int{colour.Red} << "," << int{colour.Green} << "," << int{colour.Blue}
             << ")";
}

std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "(" << point.X << "," << point.Y << ")";
}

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
  std::error_code ignored;
  std::filesystem::remove_all(OutputDir(), ignored);
}

void E2eTest::TearDown() {
  if (HasFailure() && x_) {
    const auto shot = OutputDir() / "failure.png";
    if (x_->CaptureScreen().SavePng(shot)) {
      std::cerr << "screen at the failure: " << shot.string() << "\n";
    }
  }
  if (program_) {
    if (HasFailure()) {
      std::cerr << "program " << program_->Status()
                << "; its log: " << (OutputDir() / "program.log").string() << "\n";
    }
    program_->Kill();
  }
  program_.reset();
  x_.reset();
  server_.reset();
  sandbox_.reset();
}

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

Program& E2eTest::Start(int channel, const NetworkNamespace* network) {
  return StartFile(ProgramFile(channel), network);
}

Program& E2eTest::StartFile(const std::filesystem::path& executable,
                            const NetworkNamespace* network) {
  program_.reset();
  if (!std::filesystem::exists(executable)) {
    throw std::runtime_error("no program at " + executable.string() +
                             "; build the e2e_tests target");
  }
  Launch launch;
  launch.Executable = executable;
  launch.WorkingDirectory = sandbox_->Home();
  launch.Environment = sandbox_->Environment(VirtualScreen::Shared().Display());
  launch.Log = OutputDir() / "program.log";
  launch.Network = network;
  program_ = std::make_unique<Program>(launch);
  return *program_;
}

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
