/*
 * Turns the text files under /proc into memory and processor figures for one process or a whole
 * process group. The group functions first scan for the live members, then open each member's
 * files anew, so a process may end in between; files that no longer open count as 0 or as an empty
 * field list. Nothing is kept between calls: use over a period is the difference of two readings.
 */
#include "Memory.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace tavrel::bench {

namespace {

// Takes the first line that starts with the field, so the name needs its colon: "Pss:" passes over
// "Pss_Anon:". std::stol skips the padding and stops at the unit, so "VmRSS:   5120 kB" gives
// 5120. A file that does not open, or lacks the field, gives 0.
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

// The fields of /proc/<pid>/stat after the process's name: the state first, so that field N of
// proc(5) is at N - 3. Empty when the process has gone.
std::vector<std::string> StatFields(const std::filesystem::path& process) {
  std::ifstream stat(process / "stat");
  std::string line;
  if (!std::getline(stat, line))
    return {};
  // The name may itself hold spaces and brackets, so the last bracket ends it: "42 (a) b) S 1 42"
  // leaves "S 1 42".
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 > line.size())
    return {};
  std::istringstream rest(line.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;)
    fields.push_back(field);
  return fields;
}

// Every live process of a process group.
std::vector<std::filesystem::path> GroupProcesses(pid_t group) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const auto fields = StatFields(entry.path());
    // Index 2 is field 5, the process group. Zombies stay listed in /proc until reaped, but hold
    // no memory.
    if (fields.size() > 2 && fields[0] != "Z" && std::stol(fields[2]) == group)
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
    // Counts a process that ended after the scan too, though it added 0 above.
    ++memory.Processes;
  }
  return memory;
}

double GroupCpuSeconds(pid_t group) {
  long ticks = 0;
  for (const auto& process : GroupProcesses(group)) {
    const auto fields = StatFields(process);
    // utime and stime, fields 14 and 15.
    if (fields.size() > 12)
      ticks += std::stol(fields[11]) + std::stol(fields[12]);
  }
  // With 100 ticks a second, 250 ticks are 2.5 seconds.
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::map<pid_t, ProcessCpu> GroupCpuByProcess(pid_t group) {
  std::map<pid_t, ProcessCpu> found;
  for (const auto& process : GroupProcesses(group)) {
    ProcessCpu cpu;
    std::ifstream comm(process / "comm");
    std::getline(comm, cpu.Name);
    std::error_code error;
    // The error code makes a task directory that cannot be opened an empty loop instead of an
    // exception.
    for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
      std::ifstream schedstat(task.path() / "schedstat");
      double run_ns = 0;
      // Only the first number is read, the thread's running time in nanoseconds.
      if (schedstat >> run_ns)
        cpu.Seconds += run_ns / 1e9;
    }
    if (const auto fields = StatFields(process); fields.size() > 12) {
      cpu.ClockSeconds = static_cast<double>(std::stol(fields[11]) + std::stol(fields[12])) /
                         static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    found[static_cast<pid_t>(std::stol(process.filename().string()))] = cpu;
  }
  return found;
}

}  // namespace tavrel::bench
