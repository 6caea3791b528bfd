// Memory and processor figures of a running program, read from /proc.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace tavrel::bench {

// Resident memory of one process, in kilobytes; 0 when it has gone.
[[nodiscard]] long ResidentKb(pid_t pid);

// Resident memory of every process in a process group (the program and the engine's helper
// processes), in kilobytes.
[[nodiscard]] long GroupResidentKb(pid_t group);

// The same group's memory counted three ways: resident, proportional (pages shared between
// processes split among them, so shared libraries count once) and the number of processes.
struct GroupMemory {
  long ResidentKb = 0;
  long ProportionalKb = 0;
  int Processes = 0;
};
[[nodiscard]] GroupMemory ReadGroupMemory(pid_t group);

// Processor time the live processes of a process group have used so far, in seconds.
[[nodiscard]] double GroupCpuSeconds(pid_t group);

// The same, for each live process of the group, by its process id: its executable's name and the
// processor time its live threads have run, in seconds, counted by the scheduler (finer than the
// clock ticks above), and its own count in clock ticks, which keeps its ended threads' time too.
struct ProcessCpu {
  std::string Name;
  double Seconds = 0;
  double ClockSeconds = 0;
};
[[nodiscard]] std::map<pid_t, ProcessCpu> GroupCpuByProcess(pid_t group);

}  // namespace tavrel::bench
