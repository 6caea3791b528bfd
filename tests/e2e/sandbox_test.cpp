// The web processes run confined, seen from the outside: a mount namespace of their own, a system
// call filter, and no sight of the player's home beyond the client's own folders. Where bubblewrap
// cannot confine them, or the engine starts them outside it, the program still shows its pages and
// says why once.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "harness/E2eTest.h"
#include "harness/VirtualScreen.h"
#include "harness/WebProcesses.h"

namespace tavrel::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoSandboxNote = "web pages run without the sandbox";

class WebProcessSandbox : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    server_->Route("/login/121", {ColourPage("Login", kLoginPageColour)});
    marker_ = sandbox_->Home() / "marker.txt";
    std::ofstream{marker_} << "the player's own file";
  }

  // Waits for the launcher with the login page painted, and answers the program's web processes.
  std::vector<pid_t> ShownWebProcesses() {
    const Seen launcher = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
    EXPECT_TRUE(launcher.Held) << "the launcher (role Form1) is not shown";
    if (!launcher.Held)
      return {};
    const int x = launcher.Last->Left + kPanelLeft + kPanelWidth / 2;
    const int y = launcher.Last->Top + kPanelTop + kPanelHeight / 2;
    EXPECT_TRUE(WaitFor([&] { return x_->Capture(x, y, 1, 1).At(0, 0) == kLoginPageColour; }))
        << "the login page does not show; program " << program_->Status();
    std::vector<pid_t> web;
    EXPECT_TRUE(WaitFor([&] {
      web = WebProcessesOf(program_->Pid());
      return !web.empty();
    })) << "the program has no web process";
    return web;
  }

  [[nodiscard]] static std::string MountNamespace(pid_t pid) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/mnt", error).string();
  }

  [[nodiscard]] static std::string SeccompMode(pid_t pid) {
    const std::string status = ReadWholeFile("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("\nSeccomp:");
    if (at == std::string::npos)
      return {};
    const std::size_t start = status.find_first_not_of(" \t", at + 9);
    return status.substr(start, status.find('\n', start) - start);
  }

  // The path as the process sees it.
  [[nodiscard]] static fs::path Inside(pid_t pid, const fs::path& path) {
    return fs::path{"/proc/" + std::to_string(pid) + "/root"} / path.relative_path();
  }

  fs::path marker_;
};

TEST_F(WebProcessSandbox, WebProcessesAreConfined) {
  Start(121);
  const std::vector<pid_t> web = ShownWebProcesses();
  ASSERT_FALSE(web.empty());
  const std::string program_mounts = MountNamespace(program_->Pid());
  ASSERT_FALSE(program_mounts.empty());
  const fs::path data = sandbox_->DataHome() / "tavrel";
  for (const pid_t pid : web) {
    SCOPED_TRACE("web process " + std::to_string(pid));
    EXPECT_NE(MountNamespace(pid), program_mounts) << "it shares the program's mounts";
    EXPECT_EQ(SeccompMode(pid), "2") << "it runs without a system call filter";
    EXPECT_TRUE(fs::exists(Inside(pid, data))) << "it does not see the client's data folder";
    EXPECT_FALSE(fs::exists(Inside(pid, marker_))) << "it sees the player's file " << marker_;
  }
  ASSERT_TRUE(fs::exists(marker_));
  const std::string log = ReadWholeFile(OutputDir() / "program.log");
  EXPECT_EQ(log.find(kNoSandboxNote), std::string::npos) << log;
}

// The kernel refuses bubblewrap its namespaces: played by a bubblewrap that fails as it then
// does, put in the real one's place in a mount namespace of the program's own.
TEST_F(WebProcessSandbox, WithoutBubblewrapThePagesStillShowAndTheProgramSaysSo) {
  ASSERT_EQ(geteuid(), 0u) << "replacing bubblewrap for the program needs root";
  const fs::path failing = sandbox_->Root() / "bwrap";
  std::ofstream{failing} << "#!/bin/sh\n"
                            "echo 'bwrap: No permissions to creating new namespace, likely because "
                            "the kernel does not allow non-privileged user namespaces.' >&2\n"
                            "exit 1\n";
  fs::permissions(failing, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  Launch launch = SandboxedLaunch(*sandbox_, "/usr/bin/unshare", VirtualScreen::Shared().Display(),
                                  OutputDir() / "program.log");
  launch.Arguments = {"--mount",
                      "--propagation",
                      "private",
                      "--",
                      "/bin/sh",
                      "-c",
                      "mount --bind \"$0\" /usr/bin/bwrap && exec \"$1\"",
                      failing.string(),
                      ProgramFile(121).string()};
  program_ = std::make_unique<Program>(launch);

  const std::vector<pid_t> web = ShownWebProcesses();
  ASSERT_FALSE(web.empty());
  for (const pid_t pid : web)
    EXPECT_EQ(MountNamespace(pid), MountNamespace(program_->Pid())) << "web process " << pid;
  const std::string log = ReadWholeFile(OutputDir() / "program.log");
  const std::size_t first = log.find(kNoSandboxNote);
  EXPECT_NE(first, std::string::npos) << "the program does not say it runs unconfined:\n" << log;
  EXPECT_EQ(log.find(kNoSandboxNote, first + 1), std::string::npos) << "said more than once:\n"
                                                                    << log;
  EXPECT_NE(log.find("non-privileged user namespaces"), std::string::npos) << log;
  EXPECT_FALSE(program_->Exited()) << program_->Status();
}

// Inside Snap the engine starts its web processes outside bubblewrap, though asked to confine them,
// and says nothing of it.
TEST_F(WebProcessSandbox, WhereTheEngineLeavesThePagesUnconfinedTheProgramSaysSo) {
  environment_changes_["SNAP"] = (sandbox_->Root() / "snap").string();
  environment_changes_["SNAP_NAME"] = "tavrel";
  environment_changes_["SNAP_REVISION"] = "1";
  Start(121);

  const std::vector<pid_t> web = ShownWebProcesses();
  ASSERT_FALSE(web.empty());
  for (const pid_t pid : web)
    EXPECT_EQ(MountNamespace(pid), MountNamespace(program_->Pid())) << "web process " << pid;
  const fs::path log_file = OutputDir() / "program.log";
  std::string log;
  EXPECT_TRUE(WaitFor([&] {
    log = ReadWholeFile(log_file);
    return log.find(kNoSandboxNote) != std::string::npos;
  })) << "the program does not say it runs unconfined:\n"
      << log;
  const std::size_t first = log.find(kNoSandboxNote);
  EXPECT_EQ(log.find(kNoSandboxNote, first + 1), std::string::npos) << "said more than once:\n"
                                                                    << log;
  EXPECT_NE(log.find("Snap"), std::string::npos) << log;
  EXPECT_FALSE(program_->Exited()) << program_->Status();
}

}  // namespace
}  // namespace tavrel::e2e
