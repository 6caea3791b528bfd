#include "harness/WebProcesses.h"

#include <fstream>
#include <map>
#include <sstream>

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
