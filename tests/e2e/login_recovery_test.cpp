// The launcher's login page when its web process dies: the launcher says so, the login step loads
// the login page again in a process that lives, and a page that dies again at once is left as it
// is rather than started again and again.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "harness/E2eTest.h"
#include "harness/WebProcesses.h"

namespace tavrel::e2e {
namespace {

// What the program's own page shows when a page's process has died.
constexpr Rgb kStoppedPageColour{0x0E, 0x09, 0x05};
constexpr int kCloseButtonCentreX = 1050 + 18;
constexpr int kCloseButtonCentreY = 60 + 18;
const std::string kLoginPath = "/login/121";

class LoginRecovery : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    // The page tells the server of each click, so a test sees the page alive.
    server_->Route(kLoginPath, {ColourPage("Login", kLoginPageColour,
                                           "<script>document.onclick=function(){"
                                           "new Image().src='/clicked?'+Date.now();};</script>")});
    Start(121);
    const Seen shown = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
    ASSERT_TRUE(shown.Held) << "the launcher is not shown";
    launcher_ = *shown.Last;
    ASSERT_TRUE(PageShows(kLoginPageColour)) << "the login page does not show";
  }

  [[nodiscard]] int X() const { return launcher_.Left + kPanelLeft + kPanelWidth / 2; }
  [[nodiscard]] int Y() const { return launcher_.Top + kPanelTop + kPanelHeight / 2; }

  [[nodiscard]] bool PageShows(Rgb colour) {
    return WaitFor([&] { return x_->Capture(X(), Y(), 1, 1).At(0, 0) == colour; });
  }

  [[nodiscard]] int Requests(const std::string& path) const {
    const auto requests = server_->Requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [&](const Request& r) { return r.Path() == path; }));
  }

  void KillWebProcesses() {
    const std::vector<pid_t> web = WebProcessesOf(program_->Pid());
    ASSERT_FALSE(web.empty()) << "the program has no web process";
    for (const pid_t pid : web)
      kill(pid, SIGKILL);
  }

  WindowState launcher_;
};

TEST_F(LoginRecovery, AKilledLoginPageComesBackOnceAndAgainNotAtOnce) {
  // The login page asked for again is held, so the page saying the process stopped stays shown.
  server_->Hold(kLoginPath);
  KillWebProcesses();
  ASSERT_TRUE(PageShows(kStoppedPageColour))
      << "the launcher does not show its page saying the page stopped";
  ASSERT_TRUE(WaitFor([&] { return Requests(kLoginPath) == 2; }))
      << "the login step did not load the login page again";
  server_->Release(kLoginPath);
  ASSERT_TRUE(PageShows(kLoginPageColour)) << "the login page does not show again";

  // The new process lives and answers the player: the same processes before and after a click.
  std::vector<pid_t> before = WebProcessesOf(program_->Pid());
  x_->Click(X(), Y());
  ASSERT_TRUE(server_->WaitForRequest([](const Request& r) { return r.Path() == "/clicked"; }))
      << "the login page shown again does not take a click";
  std::vector<pid_t> after = WebProcessesOf(program_->Pid());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_FALSE(after.empty());
  EXPECT_EQ(before, after) << "the web processes keep being replaced";

  // Dead again at once: the launcher says so and leaves it there. A restart would ask for the page
  // within moments; a few seconds of quiet cannot fail a sound program, however busy the machine.
  KillWebProcesses();
  EXPECT_TRUE(PageShows(kStoppedPageColour)) << "the launcher does not say the page stopped again";
  EXPECT_FALSE(WaitFor([&] { return Requests(kLoginPath) > 2; }, std::chrono::seconds{5}))
      << "a page that died at once was loaded again";

  x_->Click(launcher_.Left + kCloseButtonCentreX, launcher_.Top + kCloseButtonCentreY);
  EXPECT_TRUE(WaitFor([&] { return program_->Exited(); }) && program_->ExitCode() == 0)
      << "after the close button the program " << program_->Status();
}

}  // namespace
}  // namespace tavrel::e2e
