/*
 * Turns tab-separated catalogue text into Row values in one forward pass and throws Failure at the
 * first broken rule. A line that is neither empty nor starts with '#' has its bytes checked and is
 * then split into Fields; the first such line must be the header, and those after it become rows.
 * Each Field carries its column, so a later check can still report the exact byte. The map of ids
 * already seen belongs to one ParseCatalogue call and is passed from row to row to find
 * duplicates.
 */
#include "catalogue_parser.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace channelgen {

namespace {

// The error texts in CheckHeader and ParseRow spell out 12, so they must change along with this
// count.
constexpr std::size_t kFieldCount = 12;

// ParseRow reads fields by position, not by name, so a change of order here needs the same change
// to its indexes.
constexpr std::array<std::string_view, kFieldCount> kHeader = {"id",
                                                               "login_address",
                                                               "append_machine_id",
                                                               "caption_override",
                                                               "official_method",
                                                               "official_address",
                                                               "recharge_method",
                                                               "recharge_address",
                                                               "service_method",
                                                               "service_address",
                                                               "forum_method",
                                                               "forum_address"};

// The four link columns, in the order of TLinkKind.
constexpr std::array<std::string_view, 4> kLinkNames = {"official", "recharge", "service", "forum"};
// Zero-based index of official_method; from here on the columns come in method and address pairs.
constexpr std::size_t kFirstLinkField = 4;

struct Field {
  std::string_view Text;
  std::size_t Column;  // 1-based byte column of the field's first byte
};

// Being noreturn, it lets ParseMethod end on a call to it without returning a value.
[[noreturn]] void Fail(std::size_t line, std::size_t column, std::string what) {
  throw Failure{line, column, std::move(what)};
}

std::string Hex(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{"0x"} + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

// Only printable 7-bit ASCII and the tab separator may appear on a catalogue line: the program
// compares addresses byte for byte, and a line break or control byte inside an address would be
// invisible in review.
void CheckBytes(std::string_view line, std::size_t lineNo) {
  // The index is 0-based and reported columns are 1-based, hence i + 1.
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte >= 0x80) {
      Fail(lineNo, i + 1, "non-ASCII byte " + Hex(byte) + "; the catalogue is 7-bit ASCII");
    }
    // The control character test below would also catch this byte (0x0D); testing it first gives a
    // message that names the line ending.
    if (byte == '\r') {
      Fail(lineNo, i + 1, "carriage return; the catalogue must use LF line ends");
    }
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
      Fail(lineNo, i + 1, "control character " + Hex(byte));
    }
  }
}

// Keeps empty fields, so n tabs always give n + 1 fields and the result is never empty, which
// CheckHeader relies on when it calls back(). For example, "a", tab, tab, "b" gives "a" at column
// 1, an empty field at column 3 and "b" at column 4.
std::vector<Field> SplitFields(std::string_view line) {
  std::vector<Field> fields;
  std::size_t start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    // On the last field tab is npos, and npos - start still exceeds what is left, so substr cuts
    // at the end of the line. After a trailing tab start equals line.size(), which substr accepts
    // and returns as empty.
    fields.push_back({line.substr(start, tab - start), start + 1});
    if (tab == std::string_view::npos) {
      return fields;
    }
    start = tab + 1;
  }
}

// Every address is opened as it stands, so it must name its scheme.
void CheckAbsolute(const Field& field, std::size_t lineNo, std::string_view what) {
  const auto colon = field.Text.find(':');
  const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // The order matters: a colon at an index above 0 proves the text is not empty before its first
  // character is read.
  bool ok = colon != std::string_view::npos && colon > 0 && isAlpha(field.Text[0]);
  for (std::size_t i = 1; ok && i < colon; ++i) {
    const char c = field.Text[i];
    ok = isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  }
  if (!ok) {
    Fail(lineNo, field.Column, std::string{what} + " is not an absolute address (no scheme)");
  }
}

void CheckAddress(const Field& field, std::size_t lineNo, std::string_view what) {
  // Tested first so that an empty field gets its own message instead of the one about a missing
  // scheme.
  if (field.Text.empty()) {
    Fail(lineNo, field.Column, "empty " + std::string{what});
  }
  CheckAbsolute(field, lineNo, what);
}

// A link address is set between single quotes in a script without escaping.
void CheckLinkAddress(const Field& field, std::size_t lineNo, std::string_view what) {
  CheckAddress(field, lineNo, what);
  const auto bad = field.Text.find_first_of("'\\");
  if (bad != std::string_view::npos) {
    const char* name = field.Text[bad] == '\'' ? "single quote" : "backslash";
    // The offset within the field is added to its column: a quote at offset 5 of a field starting
    // at column 20 is reported at column 25.
    Fail(lineNo, field.Column + bad,
         std::string{name} + " in " + std::string{what} +
             "; link addresses are quoted in a script without escaping");
  }
}

// Matches the exact lower-case word and returns a string literal, so this view does not depend on
// the catalogue text.
std::string_view ParseMethod(const Field& field, std::size_t lineNo, std::string_view link) {
  if (field.Text == "script") {
    return "omScript";
  }
  if (field.Text == "shell") {
    return "omShell";
  }
  if (field.Text == "launcher") {
    return "omLauncher";
  }
  Fail(lineNo, field.Column,
       "unknown " + std::string{link} + " method '" + std::string{field.Text} +
           "' (expected script, shell or launcher)");
}

void CheckHeader(const std::vector<Field>& fields, std::size_t lineNo) {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (i >= fields.size()) {
      // Points just past the header's last byte: a header of only "id" fails at column 1 + 2 = 3.
      Fail(lineNo, fields.back().Column + fields.back().Text.size(),
           "header ends early: missing column '" + std::string{kHeader[i]} + "'");
    }
    if (fields[i].Text != kHeader[i]) {
      Fail(lineNo, fields[i].Column,
           "header column " + std::to_string(i + 1) + " must be '" + std::string{kHeader[i]} +
               "', found '" + std::string{fields[i].Text} + "'");
    }
  }
  if (fields.size() > kFieldCount) {
    Fail(lineNo, fields[kFieldCount].Column, "header has more than 12 columns");
  }
}

Row ParseRow(const std::vector<Field>& fields, std::string_view line, std::size_t lineNo,
             std::map<std::int32_t, std::size_t>& seen) {
  if (fields.size() != kFieldCount) {
    // With too many fields the error points at the first extra one, with too few just past the end
    // of the line.
    const std::size_t column =
        fields.size() > kFieldCount ? fields[kFieldCount].Column : line.size() + 1;
    Fail(lineNo, column,
         "expected 12 tab-separated fields, found " + std::to_string(fields.size()));
  }

  Row row{};
  const Field& id = fields[0];
  const auto parsed = ParseInt32(id.Text);
  if (!parsed) {
    Fail(lineNo, id.Column, "id '" + std::string{id.Text} + "' is not a 32-bit integer");
  }
  row.Id = *parsed;
  // Channel 0 stands for a build without a channel; a row for it could never be reached
  // the way its design intends.
  if (row.Id == 0) {
    Fail(lineNo, id.Column, "id 0 is reserved for a build without a channel");
  }
  // emplace leaves an existing entry untouched, so it->second is the line where the id first
  // appeared. Ids are compared as numbers, so "7" and "007" clash.
  if (const auto [it, inserted] = seen.emplace(row.Id, lineNo); !inserted) {
    Fail(lineNo, id.Column,
         "duplicate id " + std::to_string(row.Id) + " (first on line " +
             std::to_string(it->second) + ")");
  }

  CheckAddress(fields[1], lineNo, "login address");
  row.LoginAddress = fields[1].Text;

  const Field& append = fields[2];
  if (append.Text != "0" && append.Text != "1") {
    Fail(lineNo, append.Column,
         "append_machine_id must be 0 or 1, found '" + std::string{append.Text} + "'");
  }
  row.AppendMachineId = append.Text == "1";

  // Taken as it stands; an empty caption is accepted.
  row.CaptionOverride = fields[3].Text;

  // Link k takes fields 4 + 2k and 5 + 2k, so k = 0 reads 4 and 5, and k = 3 reads 10 and 11, the
  // last two.
  for (std::size_t k = 0; k < kLinkNames.size(); ++k) {
    const Field& method = fields[kFirstLinkField + 2 * k];
    const Field& address = fields[kFirstLinkField + 2 * k + 1];
    row.Links[k].Method = ParseMethod(method, lineNo, kLinkNames[k]);
    CheckLinkAddress(address, lineNo, std::string{kLinkNames[k]} + " address");
    row.Links[k].Address = address.Text;
  }
  return row;
}

}  // namespace

// The whole text must be one decimal number. from_chars takes a leading minus but no plus sign or
// leading space; "12x" fails because ptr stops at the x, and "2147483648" fails through ec as out
// of range.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
  std::int32_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end) {
    return std::nullopt;
  }
  return value;
}

std::vector<Row> ParseCatalogue(std::string_view text) {
  std::vector<Row> rows;
  std::map<std::int32_t, std::size_t> seen;
  bool haveHeader = false;
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto end = text.find('\n', pos);
    const auto line = text.substr(pos, end == std::string_view::npos ? end : end - pos);
    // Moves past the line break; a break at the very end of the text therefore starts no further
    // line.
    pos = end == std::string_view::npos ? text.size() : end + 1;
    // Counted before the skip below, so blank and comment lines are included and reported numbers
    // match the file.
    ++lineNo;
    if (line.empty() || line.front() == '#') {
      continue;
    }
    // Runs after the skip, so comment lines may hold any bytes.
    CheckBytes(line, lineNo);
    const auto fields = SplitFields(line);
    if (!haveHeader) {
      CheckHeader(fields, lineNo);
      haveHeader = true;
      continue;
    }
    rows.push_back(ParseRow(fields, line, lineNo, seen));
  }
  if (!haveHeader) {
    Fail(lineNo + 1, 1, "no header line; the file holds no catalogue");
  }
  return rows;
}

}  // namespace channelgen
