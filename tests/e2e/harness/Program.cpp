/*
 * Starts a program as the leader of a new process group, with its output in a log file, and ends
 * the whole group when the test is done. The constructor spawns the child, PrepareChild finishes
 * the set-up inside it, and Kill signals the group and collects its processes. A process can be
 * waited for only once, so both Exited and ReapGroup store the leader's status in wait_status_,
 * from which ExitCode and Status answer.
 */
#include "harness/Program.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "harness/NetworkNamespace.h"
#include "harness/Sandbox.h"
#include "harness/WaitFor.h"

namespace tavrel::e2e {
namespace {

// How long Kill waits after SIGTERM before it turns to SIGKILL.
constexpr std::chrono::seconds kTermPatience{5};

// Exit codes of the child when its own set-up fails before exec; the log says which.
constexpr int kSetupFailed = 125;

// Bypasses stdio, whose locks may be held by another thread at the moment of the fork.
void WriteRaw(const char* text) noexcept {
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  static_cast<void>(ignored);
}

// Runs in the child between fork and exec: system calls only.
void PrepareChild(gpointer data) {
  const auto* network = static_cast<const NetworkNamespace*>(data);
  // The child's pid becomes its group id, which is what lets Kill and ReapGroup address the group
  // as -pid_.
  setpgid(0, 0);
  // Linux sends this signal when the thread that spawned the child ends, not only when the whole
  // process does, so a Program should be made on a thread that outlives it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (network != nullptr && !network->EnterFromChild()) {
    WriteRaw("tavrel-e2e: cannot enter the test's network namespace: ");
    WriteRaw(std::strerror(errno));
    WriteRaw("\n");
    _exit(kSetupFailed);
  }
}

}  // namespace

// Leaves Arguments empty and Network null; a caller that wants either sets it on the result before
// making the Program.
Launch SandboxedLaunch(const Sandbox& sandbox, const std::filesystem::path& executable,
                       const std::string& display, const std::filesystem::path& log) {
  Launch launch;
  launch.Executable = executable;
  launch.WorkingDirectory = sandbox.Home();
  launch.Environment = sandbox.Environment(display);
  launch.Log = log;
  return launch;
}

Program::Program(const Launch& launch) {
  std::filesystem::create_directories(launch.Log.parent_path());
  const int log = open(launch.Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0) {
    throw std::runtime_error("cannot write the program's log " + launch.Log.string() + ": " +
                             std::strerror(errno));
  }
  const std::string executable = launch.Executable.string();
  std::vector<const char*> argv = {executable.c_str()};
  for (const std::string& argument : launch.Arguments) {
    argv.push_back(argument.c_str());
  }
  argv.push_back(nullptr);
  // envp holds pointers into these strings, so lines must stay alive until the spawn returns.
  const std::vector<std::string> lines = EnvironmentLines(launch.Environment);
  std::vector<const char*> envp;
  for (const std::string& line : lines) {
    envp.push_back(line.c_str());
  }
  envp.push_back(nullptr);

  GError* error = nullptr;
  GPid pid = 0;
  // DO_NOT_REAP_CHILD leaves the exit status for waitpid here. Without a search-path flag the
  // executable is taken as a path, not looked up in PATH. The child gets the log as both stdout
  // and stderr.
  const bool spawned = g_spawn_async_with_pipes_and_fds(
      launch.WorkingDirectory.c_str(), argv.data(), envp.data(),
      static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDIN_FROM_DEV_NULL),
      PrepareChild, const_cast<NetworkNamespace*>(launch.Network), -1, log, log, nullptr, nullptr,
      0, &pid, nullptr, nullptr, nullptr, &error);
  // The child has its own duplicates, so this side's descriptor is finished with whether or not
  // the spawn worked.
  close(log);
  if (!spawned) {
    const std::string message = "cannot start " + executable + ": " + error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  pid_ = pid;
  // Also from this side, so that Kill() reaches the group even before the child has run.
  setpgid(pid_, pid_);
}

Program::~Program() {
  Kill();
}

bool Program::Exited() {
  // Once the status is collected the pid is no longer this process's child, and asking again would
  // look as if the program still ran.
  if (wait_status_) {
    return true;
  }
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    wait_status_ = status;
  }
  return wait_status_.has_value();
}

std::optional<int> Program::ExitCode() {
  if (!Exited() || !WIFEXITED(*wait_status_)) {
    return std::nullopt;
  }
  return WEXITSTATUS(*wait_status_);
}

std::string Program::Status() {
  if (!Exited()) {
    return "running";
  }
  if (WIFEXITED(*wait_status_)) {
    return "exited with code " + std::to_string(WEXITSTATUS(*wait_status_));
  }
  return "killed by signal " + std::to_string(WTERMSIG(*wait_status_));
}

// Loops over whatever has ended without blocking: a helper's status is dropped, the leader's is
// kept, 0 means some member still runs, and ECHILD means no children are left in the group.
// Another error, such as EINTR, gives false, so the caller tries again.
bool Program::ReapGroup() noexcept {
  for (;;) {
    int status = 0;
    const pid_t reaped = waitpid(-pid_, &status, WNOHANG);
    if (reaped == pid_) {
      wait_status_ = status;
    } else if (reaped == 0) {
      return false;
    } else if (reaped < 0) {
      return errno == ECHILD;
    }
  }
}

void Program::Kill() noexcept {
  if (pid_ <= 0 || killed_) {
    return;
  }
  // Set before signalling so that a second call, such as the destructor's after an explicit Kill,
  // does nothing; by then the group id could belong to other processes.
  killed_ = true;
  // The group also holds the engine's helper processes, which may outlive the program itself;
  // this process is their subreaper, so they are all collected here.
  kill(-pid_, SIGTERM);
  bool gone = false;
  // An exception cannot leave this noexcept method; it leaves gone false, which leads on to
  // SIGKILL.
  try {
    gone = WaitFor([this] { return ReapGroup(); }, kTermPatience);
  } catch (...) {
  }
  if (!gone) {
    kill(-pid_, SIGKILL);
    while (!ReapGroup()) {
      int status = 0;
      // Blocks until one more member ends instead of spinning, and stores the leader's status,
      // since ReapGroup can no longer see it afterwards.
      if (waitpid(-pid_, &status, 0) == pid_) {
        wait_status_ = status;
      }
    }
  }
}

}  // namespace tavrel::e2e
