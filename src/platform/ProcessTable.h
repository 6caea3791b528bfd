// The process table as Linux shows it in /proc/<pid>/stat, read for one question: whether the
// engine started its web processes outside bubblewrap. The engine does so, without a word, in
// some places where it could confine them (inside Snap, or Flatpak without flatpak-spawn).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct ProcessEntry {
  long Pid = 0;
  std::string Name;  // the kernel's short name: at most 15 bytes of the program's file name
  long ParentPid = 0;
};

// Null when line is not such a line. The name stands between the first "(" and the last ")" and
// may itself hold spaces and parentheses, so the fields after it are counted from the last ")".
[[nodiscard]] std::optional<ProcessEntry> ParseProcessStat(std::string_view line);

// The processes of the table under proc ("/proc"); those that end while it is read are left out.
[[nodiscard]] std::vector<ProcessEntry> ReadProcessTable(const std::filesystem::path& proc);

// Whether one of the engine's web processes is a child of program. Bubblewrap starts a confined
// one, so that one is never the program's own child.
[[nodiscard]] bool HasUnconfinedWebProcess(const std::vector<ProcessEntry>& table, long program);

}  // namespace tavrel
