// The channel catalogue's parser: checks the tab-separated text and yields its rows, or the first
// rule it breaks with its place in the file. channelgen turns the rows into C++ source.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace channelgen {

// A broken rule, at LINE:COLUMN (1-based, bytes).
struct Failure {
  std::size_t Line;
  std::size_t Column;
  std::string What;
};

struct Link {
  std::string_view Address;
  std::string_view Method;  // enumerator name of TLinkOpenMethod
};

// Views into the catalogue text, which must outlive the rows.
struct Row {
  std::int32_t Id;
  std::string_view LoginAddress;
  bool AppendMachineId;
  std::string_view CaptionOverride;
  std::array<Link, 4> Links;  // in the order of TLinkKind
};

[[nodiscard]] std::optional<std::int32_t> ParseInt32(std::string_view text);

// Throws Failure on the first broken rule.
[[nodiscard]] std::vector<Row> ParseCatalogue(std::string_view text);

}  // namespace channelgen
