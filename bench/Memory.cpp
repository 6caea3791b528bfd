#include "Memory.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavrel::bench {

namespace {

long FieldKb(const std::filesystem::path& file, const char* field) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0)
      return std::stol(line.substr(std::string{field}.size()));
  }
  return 0;
}

long StatusKb(const std::filesystem::path& process, const char* field) {
  return FieldKb(process / "status", field);
}

// Every live process of a process group.
std::vector<std::filesystem::path> GroupProcesses(pid_t group) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    long ppid = 0;
    long pgrp = 0;
    rest >> state >> ppid >> pgrp;
    if (pgrp == group && state != "Z")
      found.push_back(entry.path());
  }
  return found;
}

}  // namespace

long ResidentKb(pid_t pid) {
  return StatusKb(std::filesystem::path{"/proc"} / std::to_string(pid), "VmRSS:");
}

long GroupResidentKb(pid_t group) {
  long total = 0;
  for (const auto& process : GroupProcesses(group))
    total += StatusKb(process, "VmRSS:");
  return total;
}

GroupMemory ReadGroupMemory(pid_t group) {
  GroupMemory memory;
  for (const auto& process : GroupProcesses(group)) {
    memory.ResidentKb += StatusKb(process, "VmRSS:");
    memory.ProportionalKb += FieldKb(process / "smaps_rollup", "Pss:");
    ++memory.Processes;
  }
  return memory;
}

double GroupCpuSeconds(pid_t group) {
  long ticks = 0;
  for (const auto& process : GroupProcesses(group)) {
    std::ifstream stat(process / "stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
      continue;
    // After the name: state, then fields 4 to 13, then utime and stime.
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    for (int i = 0; i < 11; ++i)
      rest >> field;
    long user = 0;
    long system = 0;
    rest >> user >> system;
    ticks += user + system;
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace tavrel::bench
