#include "Memory.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tavrel::bench {

namespace {

long StatusKb(const std::filesystem::path& process, const char* field) {
  std::ifstream status(process / "status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0)
      return std::stol(line.substr(std::string{field}.size()));
  }
  return 0;
}

}  // namespace

long ResidentKb(pid_t pid) {
  return StatusKb(std::filesystem::path{"/proc"} / std::to_string(pid), "VmRSS:");
}

long GroupResidentKb(pid_t group) {
  long total = 0;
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
    if (pgrp == group)
      total += StatusKb(entry.path(), "VmRSS:");
  }
  return total;
}

}  // namespace tavrel::bench
