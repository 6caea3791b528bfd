/*
 * Runs an Xvfb server for the tests and finds out which display it took. Start spawns the server
 * with the write end of a pipe, waits for the display number to arrive there and turns it into
 * display_; on failure it leaves the reason in error_. Stop ends and reaps the server and resets
 * pid_ and display_.
 */
#include "harness/VirtualScreen.h"

#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace tavrel::e2e {
namespace {

// The limit for the whole wait in Start, not for each read.
constexpr std::chrono::seconds kStartPatience{30};

// The server must not outlive a test binary that a time-out killed.
void DieWithParent(gpointer) {
  // Set between fork and exec, and it survives the exec. Linux ties it to the thread that spawned
  // the server, so Start belongs on a thread that lasts as long as the screen is needed.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
}

}  // namespace

VirtualScreen& VirtualScreen::Shared() {
  // Made on first use and shared by all callers in the process.
  static VirtualScreen screen{kWidth, kHeight};
  return screen;
}

bool VirtualScreen::Start() {
  if (Running()) {
    return true;
  }
  int ready[2];
  if (pipe(ready) != 0) {
    error_ = std::string{"pipe: "} + std::strerror(errno);
    return false;
  }
  const std::string ready_fd = std::to_string(ready[1]);
  // Width, height and colour depth, so 1280 by 720 would give "1280x720x24".
  const std::string geometry = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
  std::vector<const char*> argv = {"Xvfb",     "-displayfd",     ready_fd.c_str(), "-screen",
                                   "0",        geometry.c_str(), "-nolisten",      "tcp",
                                   "-noreset", "+extension",     "XTEST",          nullptr};
  // Xvfb writes its display number to the pipe once it accepts clients.
  const int ready_read = ready[0];
  const int ready_write = ready[1];
  GError* error = nullptr;
  GPid pid = 0;
  const gint source_fds[] = {ready_write};
  // The descriptor keeps its number in the child, because that number is already written into the
  // -displayfd argument.
  const gint target_fds[] = {ready_write};
  const bool spawned = g_spawn_async_with_pipes_and_fds(
      nullptr, argv.data(), nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                               G_SPAWN_STDOUT_TO_DEV_NULL),
      DieWithParent, nullptr, -1, -1, -1, source_fds, target_fds, 1, &pid, nullptr, nullptr,
      nullptr, &error);
  // Xvfb must hold the only write end; otherwise its early death would not show up as end of file
  // and the loop below would wait out its full patience.
  close(ready_write);
  if (!spawned) {
    error_ = std::string{"cannot start Xvfb ("} + error->message +
             "); the end-to-end tests need it: install the xvfb package";
    g_error_free(error);
    close(ready_read);
    return false;
  }
  pid_ = pid;

  std::string number;
  pollfd waiting{ready_read, POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
  for (;;) {
    // Recomputed on every pass, so that a number arriving in pieces does not restart the patience.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
      break;
    }
    char chunk[16];
    const ssize_t got = read(ready_read, chunk, sizeof chunk);
    if (got <= 0) {
      break;
    }
    number.append(chunk, static_cast<std::size_t>(got));
    if (number.find('\n') != std::string::npos) {
      break;
    }
  }
  close(ready_read);
  // Digits without the newline may be incomplete: "9" could be the start of "99". Only "99\n"
  // counts, and it becomes ":99".
  if (number.empty() || number.find('\n') == std::string::npos) {
    error_ = "Xvfb started but did not report a display within " +
             std::to_string(kStartPatience.count()) + " s";
    // The server was spawned, so it must be ended and reaped before reporting failure.
    Stop();
    return false;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
  return true;
}

void VirtualScreen::Stop() noexcept {
  // Besides making a repeated call harmless, this keeps kill from getting 0 or -1, which address
  // whole sets of processes.
  if (pid_ <= 0) {
    return;
  }
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  display_.clear();
}

}  // namespace tavrel::e2e
