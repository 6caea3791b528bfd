#include "platform/ProcessTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace tavrel {

namespace {

// The engine's web process, "WebKitWebProcess", cut to the kernel's 15 bytes.
constexpr std::string_view kWebProcessName = "WebKitWebProces";

std::optional<long> Number(std::string_view text) {
  long value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Text left over after the digits fails the whole field: "12x" gives nothing, not 12, and so
  // does an empty text.
  if (error != std::errc{} || stop != end)
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<ProcessEntry> ParseProcessStat(std::string_view line) {
  const std::size_t open = line.find(" (");
  const std::size_t close = line.rfind(") ");
  if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2)
    return std::nullopt;
  const std::optional<long> pid = Number(line.substr(0, open));
  // After the name: the state, one letter, then the parent's id.
  std::string_view rest = line.substr(close + 2);
  const std::size_t state_end = rest.find(' ');
  // In "7 (a) b) S 1 0" the last ") " leaves "S 1 0": the space is at 1, the name is "a) b" and
  // the parent is 1.
  if (!pid || state_end != 1)
    return std::nullopt;
  rest.remove_prefix(state_end + 1);
  const std::optional<long> parent = Number(rest.substr(0, rest.find(' ')));
  if (!parent)
    return std::nullopt;
  return ProcessEntry{*pid, std::string{line.substr(open + 2, close - open - 2)}, *parent};
}

std::vector<ProcessEntry> ReadProcessTable(const std::filesystem::path& proc) {
  std::vector<ProcessEntry> table;
  std::error_code error;
  for (std::filesystem::directory_iterator it{proc, error}, end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front())))
      continue;
    // Through the stream, which takes a failed read as its end: the streambuf itself throws
    // when the read fails, as it does for a process that has just ended.
    std::ifstream file{it->path() / "stat"};
    std::string line;
    std::getline(file, line);
    if (auto entry = ParseProcessStat(line))
      table.push_back(std::move(*entry));
  }
  return table;
}

bool HasUnconfinedWebProcess(const std::vector<ProcessEntry>& table, long program) {
  return std::any_of(table.begin(), table.end(), [program](const ProcessEntry& entry) {
    return entry.ParentPid == program && entry.Name == kWebProcessName;
  });
}

}  // namespace tavrel
