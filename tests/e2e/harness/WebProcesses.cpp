#include "harness/WebProcesses.h"

#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace tavrel::e2e {

namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in{path, std::ios::binary};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<pid_t> WebProcessesOf(pid_t program) {
  return EngineProcessesOf(program, "WebKitWebProcess");
}

namespace {

// The process's start, in clock ticks after the machine's; 0 when it is gone.
unsigned long long StartTime(pid_t pid) {
  const std::string stat = ReadWholeFile(fs::path{"/proc"} / std::to_string(pid) / "stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos)
    return 0;
  // The fields after the name, from the state (the third) on; the start is the 22nd.
  std::istringstream rest{stat.substr(close + 2)};
  std::string field;
  for (int i = 3; i < 22 && rest >> field; ++i) {
  }
  unsigned long long start = 0;
  rest >> start;
  return start;
}

}  // namespace

int ThreadsNamed(pid_t process, const std::string& name) {
  const std::string shown = name.substr(0, 15) + "\n";
  int count = 0;
  std::error_code error;
  for (const auto& task :
       fs::directory_iterator{fs::path{"/proc"} / std::to_string(process) / "task", error}) {
    count += ReadWholeFile(task.path() / "comm") == shown ? 1 : 0;
  }
  return count;
}

pid_t YoungestWebProcessOf(pid_t program) {
  pid_t youngest = 0;
  unsigned long long latest = 0;
  for (const pid_t pid : WebProcessesOf(program)) {
    const unsigned long long start = StartTime(pid);
    if (start >= latest) {
      latest = start;
      youngest = pid;
    }
  }
  return youngest;
}

bool ToldItsProcessId(pid_t web) {
  const fs::path process = fs::path{"/proc"} / std::to_string(web);
  const std::string command = ReadWholeFile(process / "cmdline");
  // Its arguments: its identifier, its connection's socket and, confined, the socket for its id.
  std::vector<std::string> arguments;
  for (std::size_t at = 0; at < command.size();) {
    const std::size_t end = command.find('\0', at);
    arguments.push_back(command.substr(at, end - at));
    at = end == std::string::npos ? command.size() : end + 1;
  }
  if (arguments.empty())
    return false;
  if (arguments.size() < 4)
    return true;
  // Its descriptor may be taken again by a later socket; the process runs one or two threads
  // until it has told its id, and starts its others right after.
  std::error_code error;
  const fs::path socket = fs::read_symlink(process / "fd" / arguments[3], error);
  if (error || socket.string().rfind("socket:", 0) != 0)
    return true;
  std::size_t threads = 0;
  for (const auto& task : fs::directory_iterator{process / "task", error}) {
    (void)task;
    ++threads;
  }
  return threads > 2;
}

std::vector<pid_t> EngineProcessesOf(pid_t program, const std::string& process_name) {
  // The kernel keeps the first 15 bytes of a process's name.
  const std::string shown = "(" + process_name.substr(0, 15) + ")";
  struct Entry {
    pid_t Parent = 0;
    bool Web = false;
  };
  std::map<pid_t, Entry> processes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator{"/proc", error}) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const std::string stat = ReadWholeFile(entry.path() / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream rest{stat.substr(close + 2)};
    char state = 0;
    Entry process;
    rest >> state >> process.Parent;
    process.Web = stat.find(shown) != std::string::npos;
    processes[std::stoi(name)] = process;
  }
  std::vector<pid_t> found;
  for (const auto& [pid, process] : processes) {
    if (!process.Web)
      continue;
    // Up the parents, as far as the program or the first process.
    for (pid_t up = process.Parent; up > 1;) {
      if (up == program) {
        found.push_back(pid);
        break;
      }
      const auto parent = processes.find(up);
      if (parent == processes.end())
        break;
      up = parent->second.Parent;
    }
  }
  return found;
}

}  // namespace tavrel::e2e
