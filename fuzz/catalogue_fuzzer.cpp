// The catalogue parser on any bytes: it either yields rows that keep the catalogue's rules or
// refuses with a place inside the file; it never crashes, reads out of bounds or hangs.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "Require.h"
#include "catalogue_parser.h"

namespace {

// The file's lines as the parser counts them: split at LF, a last line without one included.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

bool Inside(std::string_view part, std::string_view text) {
  return part.empty() ||
         (part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size());
}

bool PrintableAscii(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E)
      return false;
  }
  return true;
}

bool HasScheme(std::string_view address) {
  const auto colon = address.find(':');
  return colon != std::string_view::npos && colon > 0;
}

void CheckRow(const channelgen::Row& row, std::string_view text) {
  Require(row.Id != 0, "a row with the reserved id 0");
  Require(Inside(row.LoginAddress, text) && Inside(row.CaptionOverride, text),
          "a row refers outside the catalogue text");
  Require(!row.LoginAddress.empty() && HasScheme(row.LoginAddress),
          "an empty or relative login address");
  Require(PrintableAscii(row.LoginAddress) && PrintableAscii(row.CaptionOverride),
          "a tab, control or non-ASCII byte in a value");
  for (const channelgen::Link& link : row.Links) {
    Require(link.Method == "omScript" || link.Method == "omShell" || link.Method == "omLauncher",
            "an unknown link method");
    Require(Inside(link.Address, text), "a link refers outside the catalogue text");
    Require(!link.Address.empty() && HasScheme(link.Address), "an empty or relative link");
    Require(PrintableAscii(link.Address), "a tab, control or non-ASCII byte in a link");
    Require(link.Address.find_first_of("'\\") == std::string_view::npos,
            "a quote or backslash in a link address");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto rows = channelgen::ParseCatalogue(text);
    std::set<std::int32_t> ids;
    for (const channelgen::Row& row : rows) {
      CheckRow(row, text);
      Require(ids.insert(row.Id).second, "two rows with one id");
    }
  } catch (const channelgen::Failure& failure) {
    // The place must be one a reader can find: on a line of the file, at most one past its end,
    // or the line after the last for a file with no header.
    const auto lines = Lines(text);
    Require(!failure.What.empty(), "a refusal without a message");
    Require(failure.Line >= 1 && failure.Line <= lines.size() + 1, "a refusal on no line");
    Require(failure.Column >= 1, "a refusal at column 0");
    if (failure.Line <= lines.size())
      Require(failure.Column <= lines[failure.Line - 1].size() + 1,
              "a refusal beyond the end of its line");
  }
  return 0;
}
