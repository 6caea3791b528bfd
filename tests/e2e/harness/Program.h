// The real program, started the way a player starts it: no arguments, in a sandboxed home, on the
// virtual screen. It runs in a process group of its own so that it and the engine's helper
// processes can all be ended when a test is over.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::e2e {

class NetworkNamespace;
class Sandbox;

struct Launch {
  std::filesystem::path Executable;
  std::vector<std::string> Arguments;  // after the program's own name
  std::filesystem::path WorkingDirectory;
  std::map<std::string, std::string> Environment;  // the whole environment
  std::filesystem::path Log;                       // receives the program's stdout and stderr
  const NetworkNamespace* Network = nullptr;       // nullptr: the machine's own network
};

// A start of executable in the sandbox's home, with the sandbox's whole environment on display,
// its output going to log.
[[nodiscard]] Launch SandboxedLaunch(const Sandbox& sandbox,
                                     const std::filesystem::path& executable,
                                     const std::string& display, const std::filesystem::path& log);

class Program {
 public:
  // Throws std::runtime_error when the program cannot be started.
  explicit Program(const Launch& launch);
  // Ends whatever of the program still runs.
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  [[nodiscard]] pid_t Pid() const { return pid_; }

  // Whether the process has ended; collects its status when it has.
  [[nodiscard]] bool Exited();
  // The exit code once the process has ended by itself; nothing while it runs or after a
  // signal ended it.
  [[nodiscard]] std::optional<int> ExitCode();
  // "running", "exited with code N" or "killed by signal N".
  [[nodiscard]] std::string Status();

  // Ends the program and its helper processes: a polite request first, then SIGKILL.
  void Kill() noexcept;

 private:
  // Collects every ended process of the program's group; true once none is left.
  bool ReapGroup() noexcept;

  pid_t pid_ = -1;
  std::optional<int> wait_status_;
  bool killed_ = false;
};

}  // namespace tavrel::e2e
