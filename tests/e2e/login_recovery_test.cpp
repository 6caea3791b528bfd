// The launcher's login page when its web process dies: the launcher says so, the login step loads
// the login page again in a process that lives, and a page that dies again at once is left as it
// is rather than started again and again.
#include <signal.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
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
    // The page tells the server of each click, so a test sees the page alive; a key makes it take
    // memory without end.
    server_->Route(kLoginPath,
                   {ColourPage("Login", kLoginPageColour,
                               "<script>document.onclick=function(){"
                               "new Image().src='/clicked?'+Date.now();};"
                               "document.onkeydown=function(){var kept=[];"
                               "setInterval(function(){for(var i=0;i<8;++i)"
                               "kept.push(new Float64Array(1<<20).fill(i));},1);};</script>")});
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

// A killed web process most often means that the machine is short of memory: the game's process,
// which the player's first click in the login page otherwise starts, waits for the hand-off. A
// click spawns that process before the page hears of it, so the program's processes after the
// page has are those it will have.
TEST_F(LoginRecovery, AfterAKillTheFirstClickStartsNoGameProcess) {
  const std::vector<pid_t> web = WebProcessesOf(program_->Pid());
  ASSERT_EQ(web.size(), 1U) << "the login page's process is not the program's only one";
  ASSERT_TRUE(WaitFor([&] { return ToldItsProcessId(web[0]); }))
      << "the login page's process does not finish its start";
  kill(web[0], SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return Requests(kLoginPath) == 2; }))
      << "the login step did not load the login page again";
  ASSERT_TRUE(PageShows(kLoginPageColour)) << "the login page does not show again";
  // Said, so that a game process that waits for the hand-off has its reason in the log.
  EXPECT_NE(ReadWholeFile(OutputDir() / "program.log")
                .find("tavrel: the launcher's web process ended (it crashed or was killed)\n"),
            std::string::npos)
      << "the program does not say that the login page's process ended";

  const std::vector<pid_t> sandboxes = EngineProcessesOf(program_->Pid(), "bwrap");
  x_->Click(X(), Y());
  ASSERT_TRUE(server_->WaitForRequest([](const Request& r) { return r.Path() == "/clicked"; }))
      << "the login page shown again does not take a click";
  EXPECT_EQ(EngineProcessesOf(program_->Pid(), "bwrap").size(), sandboxes.size())
      << "the click started a web process";
  EXPECT_EQ(WebProcessesOf(program_->Pid()).size(), 1U);
}

// A cgroup whose memory is limited, for the processes put into it: in the unified tree where it
// has the memory controller, else in the older memory tree. Removed when the test ends.
class MemoryCage {
 public:
  explicit MemoryCage(const std::string& limit) {
    namespace fs = std::filesystem;
    const std::string name = "tavrel-e2e-" + std::to_string(getpid());
    if (ReadWholeFile("/sys/fs/cgroup/cgroup.controllers").find("memory") != std::string::npos) {
      Make(fs::path{"/sys/fs/cgroup"} / name, {{"memory.max", limit}, {"memory.swap.max", "0"}});
    } else if (fs::exists("/sys/fs/cgroup/memory/memory.limit_in_bytes")) {
      Make(fs::path{"/sys/fs/cgroup/memory"} / name,
           {{"memory.limit_in_bytes", limit}, {"memory.memsw.limit_in_bytes", limit}});
    } else {
      why_ = "the system has no memory controller to limit a cgroup with";
    }
  }
  ~MemoryCage() {
    std::error_code error;
    if (!folder_.empty())
      std::filesystem::remove(folder_, error);  // empty once its processes have ended
  }
  MemoryCage(const MemoryCage&) = delete;
  MemoryCage& operator=(const MemoryCage&) = delete;

  // Why no cage could be made; empty when it was.
  [[nodiscard]] const std::string& Why() const { return why_; }
  [[nodiscard]] bool Add(pid_t pid) const {
    std::ofstream procs{folder_ / "cgroup.procs"};
    procs << pid << std::flush;
    return static_cast<bool>(procs);
  }

 private:
  void Make(const std::filesystem::path& folder,
            const std::vector<std::pair<std::string, std::string>>& settings) {
    std::error_code error;
    if (!std::filesystem::create_directory(folder, error)) {
      why_ = "cannot make " + folder.string() + ": " + error.message();
      return;
    }
    folder_ = folder;
    for (const auto& [file, value] : settings) {
      // A setting the kernel does not offer (no swap accounting) is left as it is.
      if (!std::filesystem::exists(folder / file))
        continue;
      std::ofstream out{folder / file};
      out << value << std::flush;
      if (!out)
        why_ = "cannot write " + file;
    }
  }

  std::filesystem::path folder_;
  std::string why_;
};

// The login page, given a key, takes memory until its process, put into a cgroup limited to
// 256 MiB, is killed by the kernel: the launcher says so and loads the login page again, in a new
// process outside the cgroup that lives and answers the player.
TEST_F(LoginRecovery, ALoginPageKilledForItsMemoryComesBack) {
  const MemoryCage cage{"268435456"};
  ASSERT_EQ(cage.Why(), "") << "no memory-limited cgroup for the test";
  const std::vector<pid_t> web = WebProcessesOf(program_->Pid());
  ASSERT_EQ(web.size(), 1u) << "the program's pages do not share one web process";
  ASSERT_TRUE(cage.Add(web[0])) << "the web process cannot be put into the cgroup";
  x_->Click(X(), Y());
  ASSERT_TRUE(WaitFor([&] { return Requests("/clicked") == 1; })) << "the page takes no click";
  x_->PressKeys({"m"});
  ASSERT_TRUE(WaitFor([&] { return Requests(kLoginPath) == 2; }))
      << "the login page was not loaded again after its process was killed for its memory";
  ASSERT_TRUE(PageShows(kLoginPageColour)) << "the login page does not show again";
  std::vector<pid_t> after = WebProcessesOf(program_->Pid());
  EXPECT_TRUE(std::find(after.begin(), after.end(), web[0]) == after.end())
      << "the hungry process still lives";
  x_->Click(X(), Y());
  EXPECT_TRUE(WaitFor([&] { return Requests("/clicked") == 2; }))
      << "the login page shown again does not take a click";
  EXPECT_EQ(WebProcessesOf(program_->Pid()), after) << "the web processes keep being replaced";
}

}  // namespace
}  // namespace tavrel::e2e
