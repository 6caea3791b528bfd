// One virtual screen and one network of its own for the whole test binary; a test that finds the
// screen missing fails with the reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

#include "harness/E2eTest.h"
#include "harness/VirtualScreen.h"

namespace {

class ScreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { static_cast<void>(tavrel::e2e::VirtualScreen::Shared().Start()); }
  void TearDown() override { tavrel::e2e::VirtualScreen::Shared().Stop(); }
};

// The test catalogue names one fixed port on 127.0.0.1. In a network of its own each test process
// has that port to itself, so the runner may start many at once; where the machine refuses one,
// the processes take turns through a lock on the port instead.
bool IsolateNetwork() {
  using tavrel::e2e::NetworkNamespace;
  tavrel::e2e::MadeNamespace made = NetworkNamespace::LeaveMachineNetwork();
  if (made.Namespace) {
    tavrel::e2e::E2eTest::SetMachineNetwork(std::move(made.Namespace));
    return true;
  }
  if (made.Permitted) {
    std::cerr << "error: cannot give the tests a network of their own: " << made.Error << "\n";
    return false;
  }
  const std::string lock_path =
      "/tmp/tavrel-e2e-port-" + std::to_string(tavrel::e2e::kPort) + ".lock";
  const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    std::perror(lock_path.c_str());
    return false;
  }
  // Held until the process ends.
  std::cerr << "note: " << made.Error << "; the tests take turns on the fixture port\n";
  return true;
}

// Xvfb picks a display number free among the abstract sockets, which the network of this process
// keeps to itself, and puts a socket of the same name in the file system, which every test shares.
// A web process confined by bubblewrap reaches the screen only through that file, so each test
// process has its own folder of X sockets, else it could find another test's screen there, or none.
// So every test process's server has the same display number, and an X server run by root
// compiles its keymap into a file named after that number in the system's keymap folder, then
// reads it back and removes it: servers starting together would take each other's file and fail
// ("Failed to compile keymap"), so that folder is the process's own too.
bool PrivateXFolders() {
  const char* sockets = "/tmp/.X11-unix";
  if (mkdir(sockets, 01777) != 0 && errno != EEXIST) {
    std::perror(sockets);
    return false;
  }
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0 ||
      mount("tmpfs", sockets, "tmpfs", 0, "mode=1777") != 0) {
    std::perror("a folder of X sockets of the tests' own");
    return false;
  }
  // The X server's package makes it; without it the server would write into the shared /tmp.
  const char* keymaps = "/var/lib/xkb";
  struct stat folder {};
  if (stat(keymaps, &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    std::cerr << "error: " << keymaps
              << " is missing, where the X server compiles its keymaps: install xserver-common\n";
    return false;
  }
  if (mount("tmpfs", keymaps, "tmpfs", 0, "mode=0755") != 0) {
    std::perror("a keymap folder of the tests' own");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool listing = argc > 1 && std::string{argv[1]} == "--gtest_list_tests";
  // Before anything can start a thread: only the calling thread changes network.
  if (!listing && !IsolateNetwork()) {
    return 1;
  }
  if (!listing && tavrel::e2e::E2eTest::MachineNetwork() != nullptr && !PrivateXFolders()) {
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  // The engine's helper processes outlive a killed program; as their subreaper this process
  // collects them instead of leaving them to an init that may not.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  ::testing::AddGlobalTestEnvironment(new ScreenEnvironment);
  return RUN_ALL_TESTS();
}
