// The project's own catalogue (resources/channels.tsv) as compiled into the program.
#include "core/Channels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {
namespace {

// Each value is also the index of its link in a row's Links, hence the casts to std::size_t
// further down.
constexpr std::array<TLinkKind, 4> kKinds = {lkOfficialSite, lkRecharge, lkService, lkForum};

// Gives the row by reference so that callers can read fields at once. An unknown id is recorded as
// a failure, and an empty static record stands in for the row, so the test goes on to its other
// checks instead of reading through a null pointer.
const TChannelRecord& Row(std::int32_t id) {
  const TChannelRecord* row = FindChannel(id);
  if (row == nullptr) {
    ADD_FAILURE() << "no row " << id;
    static const TChannelRecord kNone{};
    return kNone;
  }
  return *row;
}

std::string_view Link(std::int32_t id, TLinkKind kind) {
  return Row(id).Links[static_cast<std::size_t>(kind)].Address;
}

// The ids 1 to 121 without five gaps give 116, and the five ids outside that range bring the set
// to 121. That the build's own channel id is also 121 is a separate fact, so the catalogue test
// checks the count and the id apart.
std::set<std::int32_t> ExpectedIds() {
  std::set<std::int32_t> ids = {887, 896, 974, 989, 8110};
  const std::set<std::int32_t> gaps = {74, 87, 89, 96, 110};
  for (std::int32_t id = 1; id <= 121; ++id) {
    if (!gaps.contains(id)) {
      ids.insert(id);
    }
  }
  return ids;
}

TEST(ChannelCatalogue, HoldsExactlyTheChannelIds) {
  const auto rows = ChannelRows();
  std::set<std::int32_t> ids;
  for (const auto& row : rows) {
    // insert reports false in second for an id already in the set; comparing the sets alone would
    // hide a duplicate.
    EXPECT_TRUE(ids.insert(row.Id).second) << "duplicate id " << row.Id;
  }
  EXPECT_EQ(rows.size(), 121u);
  EXPECT_EQ(ids, ExpectedIds());
  EXPECT_EQ(kBuildChannelId, 121);
}

TEST(ChannelCatalogue, FindChannelMatchesExactIdOnly) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // Covers the gaps, the neighbours of real ids (122, 886, 888, 8109) and both ends of the integer
  // range, so a nearest match or an index out of range would show up.
  for (const std::int32_t id : {0, -1, 74, 87, 89, 96, 110, 122, 886, 888, 8109, kMin, kMax}) {
    EXPECT_EQ(FindChannel(id), nullptr) << id;
  }
  const auto rows = ChannelRows();
  for (const std::int32_t id : {1, 73, 75, 121, 887, 896, 974, 989, 8110}) {
    const TChannelRecord* row = FindChannel(id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(row->Id, id);
    // The pointer must lie inside the catalogue itself, not point to a copy.
    EXPECT_TRUE(row >= rows.data() && row < rows.data() + rows.size()) << id;
  }
}

TEST(ChannelCatalogue, OpeningMethodsFollowTheColumns) {
  for (const auto& row : ChannelRows()) {
    // In these three rows the links leave the launcher's browser for the desktop's opener. Row 121
    // makes one exception, its forum link, which opens in the launcher; every other row opens its
    // links by script.
    const bool desktop = row.Id == 119 || row.Id == 120 || row.Id == 121;
    for (const TLinkKind kind : kKinds) {
      TLinkOpenMethod expected = desktop ? omShell : omScript;
      if (row.Id == 121 && kind == lkForum) {
        expected = omLauncher;
      }
      EXPECT_EQ(row.Links[static_cast<std::size_t>(kind)].Method, expected)
          << "row " << row.Id << " link " << kind;
    }
  }
}

// Compares links with each other instead of with written-out addresses, first within one row and
// then between two rows. An edit to one of the shared addresses must therefore be made in every
// place that shares it.
TEST(ChannelCatalogue, SharedAddressesAreIdentical) {
  struct SameRow {
    std::vector<std::int32_t> Ids;
    TLinkKind A, B;
  };
  const SameRow sameRow[] = {
      {{21, 36, 39, 45, 47, 55, 70, 75, 97, 107, 111, 114, 117}, lkOfficialSite, lkForum},
      {{66, 119}, lkOfficialSite, lkService},
      {{19, 76}, lkRecharge, lkService},
      {{22, 43, 57, 81, 120}, lkService, lkForum},
  };
  for (const auto& c : sameRow) {
    for (const std::int32_t id : c.Ids) {
      EXPECT_EQ(Link(id, c.A), Link(id, c.B)) << "row " << id;
    }
  }

  struct AcrossRows {
    std::int32_t A, B;
    std::vector<TLinkKind> Kinds;
  };
  // Only the listed kinds are shared by a pair. Rows 62, 63 and 64 have one forum address between
  // them, which takes two entries, both measured against 62.
  const AcrossRows acrossRows[] = {
      {94, 116, {lkOfficialSite, lkRecharge, lkService, lkForum}},
      {1, 31, {lkRecharge, lkService, lkForum}},
      {77, 117, {lkOfficialSite, lkRecharge, lkService}},
      {80, 118, {lkOfficialSite, lkService}},
      {33, 113, {lkRecharge, lkService}},
      {44, 88, {lkService, lkForum}},
      {62, 63, {lkForum}},
      {62, 64, {lkForum}},
  };
  for (const auto& c : acrossRows) {
    for (const TLinkKind kind : c.Kinds) {
      EXPECT_EQ(Link(c.A, kind), Link(c.B, kind))
          << "rows " << c.A << ", " << c.B << " link " << kind;
    }
  }
  EXPECT_EQ(Row(80).LoginAddress, Row(118).LoginAddress);

  // 116 is 94's partner page with a short query string of its own.
  const std::string_view login94 = Row(94).LoginAddress;
  const std::string_view login116 = Row(116).LoginAddress;
  ASSERT_TRUE(login116.starts_with(login94)) << login116;
  const std::string_view extra = login116.substr(login94.size());
  EXPECT_TRUE(extra.starts_with('?') || extra.starts_with('&')) << extra;
  // The added part is 2 to 24 characters long, counting the separator, so a bare "?" or "&" is not
  // enough.
  EXPECT_TRUE(extra.size() > 1 && extra.size() <= 24) << extra;
}

TEST(ChannelCatalogue, LoginAddressesKeepTheirExactForm) {
  // Only row 17 has the machine identifier appended, right after "mac=".
  for (const auto& row : ChannelRows()) {
    EXPECT_EQ(row.AppendMachineId, row.Id == 17) << "row " << row.Id;
  }
  const std::string_view login17 = Row(17).LoginAddress;
  EXPECT_TRUE(login17.ends_with("?mac=") || login17.ends_with("&mac=")) << login17;

  // Row 2 ends with a query key whose value is empty.
  const std::string_view login2 = Row(2).LoginAddress;
  // Finds where the last query key begins. The first "=" after it must be the very last character,
  // and more than two characters from the separator on means the key has a name: "?a=" has three
  // and passes, "?=" has two and fails.
  const auto key = login2.find_last_of("?&");
  ASSERT_NE(key, std::string_view::npos) << login2;
  EXPECT_TRUE(login2.ends_with('=') && login2.find('=', key) == login2.size() - 1 &&
              login2.size() - key > 2)
      << login2;

  // A login page must never itself look like a launch address, or the launcher would hand
  // off before the player logged in.
  for (const auto& row : ChannelRows()) {
    // These are the pieces of text that the launcher's hand-off cases use to recognise a launch
    // address.
    for (const std::string_view marker : {"qlnx", "client=pc", "lient://loadgame|", "openmode=1"}) {
      EXPECT_EQ(row.LoginAddress.find(marker), std::string_view::npos)
          << "row " << row.Id << " contains " << marker;
    }
  }
}

TEST(ChannelCatalogue, CaptionOverrideOnlyForSorvane) {
  // An empty override leaves the usual caption in place.
  for (const auto& row : ChannelRows()) {
    EXPECT_EQ(row.CaptionOverride, row.Id == 974 ? "Sorvane" : "") << "row " << row.Id;
  }
}

// The host of a web address, or empty when the address uses another scheme.
std::string_view WebHost(std::string_view address) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (address.starts_with(scheme)) {
      const auto rest = address.substr(scheme.size());
      return rest.substr(0, rest.find_first_of(":/?#"));
    }
  }
  return {};
}

// Accepts a reserved domain itself or a name below it. The dot put before the domain keeps
// "notexample.com" from matching "example.com", and a reserved ending needs at least one character
// in front of it, so ".test" alone is refused.
bool IsReservedHost(std::string_view host) {
  for (const std::string_view domain : {"example.com", "example.net", "example.org"}) {
    if (host == domain || host.ends_with("." + std::string{domain})) {
      return true;
    }
  }
  for (const std::string_view tld : {".example", ".test", ".invalid"}) {
    if (host.ends_with(tld) && host.size() > tld.size()) {
      return true;
    }
  }
  return false;
}

TEST(ChannelCatalogue, AddressesAreSafeAndUseReservedDomains) {
  for (const auto& row : ChannelRows()) {
    // Gathers the login address and the four links so that the same checks run on all five; the
    // first member of each pair only labels a failure.
    std::vector<std::pair<std::string_view, std::string_view>> addresses = {
        {"login", row.LoginAddress}};
    for (const TLinkKind kind : kKinds) {
      const std::string_view address = row.Links[static_cast<std::size_t>(kind)].Address;
      addresses.emplace_back("link", address);
      // Link addresses go between single quotes in a script, unescaped.
      EXPECT_EQ(address.find_first_of("'\\"), std::string_view::npos)
          << "row " << row.Id << ": " << address;
    }
    for (const auto& [what, address] : addresses) {
      EXPECT_FALSE(address.empty()) << "row " << row.Id << " " << what;
      // Printable ASCII only, 0x20 to 0x7E. A byte of a UTF-8 character fails whether char is
      // signed, when it is negative, or unsigned, when it is above 0x7E.
      EXPECT_TRUE(
          std::all_of(address.begin(), address.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
          << "row " << row.Id << ": " << address;
      // Row 58's service link is the one address allowed to use a scheme other than http or https,
      // so it has no web host to check.
      const bool messenger = row.Id == 58 && address == row.Links[lkService].Address;
      if (messenger) {
        // The partner's instant messenger, through its own scheme.
        EXPECT_TRUE(WebHost(address).empty() && address.find("://") != std::string_view::npos)
            << address;
      } else {
        EXPECT_TRUE(IsReservedHost(WebHost(address))) << "row " << row.Id << ": " << address;
      }
    }
  }

  // Row 72's payment address ends with exactly one space, which belongs to it.
  const std::string_view recharge72 = Link(72, lkRecharge);
  // Trimming this address would change it, so both no space and a second space are failures; the
  // loop below makes sure that no other link ends with one.
  EXPECT_TRUE(recharge72.ends_with(" ") && !recharge72.ends_with("  ")) << '"' << recharge72 << '"';
  for (const auto& row : ChannelRows()) {
    for (const TLinkKind kind : kKinds) {
      if (row.Id != 72 || kind != lkRecharge) {
        EXPECT_FALSE(row.Links[static_cast<std::size_t>(kind)].Address.ends_with(' '))
            << "row " << row.Id << " " << kind;
      }
    }
  }
}

// "{username}" or "$uid$": text the portal meant to fill in, which the program leaves alone.
bool HasPlaceholder(std::string_view address) {
  // Looks from the first opening mark to the next closing mark and wants at least one character
  // between them. In "{a}" the marks are at 0 and 2, which passes; "{}" and "$$" have them side by
  // side and do not count.
  for (const auto& [open, close] : {std::pair{'{', '}'}, std::pair{'$', '$'}}) {
    const auto first = address.find(open);
    if (first != std::string_view::npos) {
      const auto last = address.find(close, first + 1);
      if (last != std::string_view::npos && last > first + 1) {
        return true;
      }
    }
  }
  return false;
}

TEST(ChannelCatalogue, PortalPlaceholdersStayInTheLinks) {
  // All four links of both rows must still carry such text, so filling it in or stripping it
  // anywhere would fail here.
  for (const std::int32_t id : {887, 974}) {
    for (const TLinkKind kind : kKinds) {
      EXPECT_TRUE(HasPlaceholder(Link(id, kind))) << "row " << id << ": " << Link(id, kind);
    }
  }
}

}  // namespace
}  // namespace tavrel
