/*
 * Checks how a launch address travels inside an ordinary web address on a reserved host and is
 * read back. The fragment holds the run's key, a kind letter, a frame digit and the
 * percent-encoded address the page meant, and reading gives that address only when these parts
 * fit. Form data arrives as the query of the carrying address and takes the place of the query in
 * the one meant. Further tables cover how the key is made from random bytes, which addresses
 * belong to the reserved host, and which may be loaded instead.
 */
#include "platform/StandInNavigation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace tavrel {
namespace {

struct QueryCase {
  const char* what;
  std::string address;
  std::string query;
  std::string expected;
};

class StandInQuery : public testing::TestWithParam<QueryCase> {};

TEST_P(StandInQuery, TheFormsDataTakesThePlaceOfTheActionsQuery) {
  const QueryCase& c = GetParam();
  EXPECT_EQ(WithQuery(c.address, c.query), c.expected);
}

// A query starts only before the fragment: "/game#a?b" has none, so "?a=1" goes in ahead of the
// "#". Empty data still leaves a bare question mark, so "/game?x=1" turns into "/game?".
INSTANTIATE_TEST_SUITE_P(
    Cases, StandInQuery,
    testing::Values(QueryCase{"no query", "client://loadgame|http://h/game", "user=al+ice",
                              "client://loadgame|http://h/game?user=al+ice"},
                    QueryCase{"a query", "client://loadgame|http://h/game?x=1&y=2", "user=al+ice",
                              "client://loadgame|http://h/game?user=al+ice"},
                    QueryCase{"an empty query", "client://loadgame|http://h/game?", "a=1",
                              "client://loadgame|http://h/game?a=1"},
                    QueryCase{"a fragment stays", "client://loadgame|http://h/game?x=1#top", "a=1",
                              "client://loadgame|http://h/game?a=1#top"},
                    QueryCase{"a question mark in the fragment",
                              "client://loadgame|http://h/game#a?b", "a=1",
                              "client://loadgame|http://h/game?a=1#a?b"},
                    QueryCase{"no data", "client://loadgame|http://h/game?x=1", "",
                              "client://loadgame|http://h/game?"}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores here, so "no query" is listed as
      // "no_query". Two cases that come out with the same name would be refused.
      std::string name;
      for (const char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The key the launch script was given for the run.
const std::string kKey = "0123456789abcdef0123456789abcdef";
// Has to follow kKey, as these variables are initialised in the order they are defined.
const std::string kMade = std::string{kStandInAddress} + "#" + kKey;

// A case without an address expects the uri to be refused. The key is the one handed to the
// reader, and a case can change it apart from the key written into the uri.
struct ReadCase {
  const char* what;
  std::string uri;
  std::optional<std::string> address;
  bool top = false;
  std::string key = kKey;
};

class StandInRead : public testing::TestWithParam<ReadCase> {};

TEST_P(StandInRead, GivesTheAddressThePageMeantOnlyWithTheKey) {
  const ReadCase& c = GetParam();
  const auto navigation = ReadStandIn(c.uri, c.key);
  ASSERT_EQ(navigation.has_value(), c.address.has_value());
  if (navigation) {
    EXPECT_EQ(navigation->Address, *c.address);
    EXPECT_EQ(navigation->TopFrame, c.top);
  }
}

// In GetForm the decoded address ends in "?x=1" and the kind is g, so the uri's own query replaces
// it and stays escaped: %C3%A9 is passed on as it is. Kind a keeps the decoded address with its
// query. The digit 1 stands for the top frame and 0 for an inner one; 2 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandInRead,
    testing::Values(
        ReadCase{"GetForm",
                 "http://launch.tavrel.invalid/?user=al+ice&pw=%C3%A9#" + kKey +
                     "g1client%3A%2F%2Floadgame%7Chttp%3A%2F%2Fh%2Fgame%3Fx%3D1",
                 "client://loadgame|http://h/game?user=al+ice&pw=%C3%A9", true},
        ReadCase{"GetFormInAFrame",
                 "http://launch.tavrel.invalid/?a=1#" + kKey +
                     "g0client%3A%2F%2Floadgame%7Chttp%3A%2F%2Fh%2Fg",
                 "client://loadgame|http://h/g?a=1", false},
        ReadCase{"GetFormWithoutData",
                 "http://launch.tavrel.invalid/?#" + kKey +
                     "g1client%3A%2F%2Floadgame%7Chttp%3A%2F%2Fh%2Fg",
                 "client://loadgame|http://h/g?", true},
        ReadCase{"AsItIs", kMade + "a0client%3A%2F%2Floadgame%7Chttp%3A%2F%2Fh%2Fg%3Fx%3D1",
                 "client://loadgame|http://h/g?x=1", false},
        // Text beyond ASCII comes back as its UTF-8 bytes.
        ReadCase{"TextBeyondAscii",
                 kMade + "a1client%3A%2F%2Floadgame%7Chttp%3A%2F%2Fh%2F%E7%8E%A9",
                 "client://loadgame|http://h/\xE7\x8E\xA9", true},
        ReadCase{"MalformedEscapesStay", kMade + "a0100%25%zz%4", "100%%zz%4", false},
        ReadCase{"AnotherAddress", "http://h/?a=1#" + kKey + "g1client", std::nullopt},
        ReadCase{"NoFragment", "http://launch.tavrel.invalid/?a=1", std::nullopt},
        ReadCase{"UnknownKind", kMade + "x1client", std::nullopt},
        ReadCase{"UnknownFrame", kMade + "g2client", std::nullopt},
        ReadCase{"APath", "http://launch.tavrel.invalid/path#" + kKey + "a1client", std::nullopt},
        ReadCase{"TooShort", kMade + "g", std::nullopt},
        // Made up by a page: no key, another key, a key cut short, or a run without a key.
        ReadCase{"WithoutTheKey", "http://launch.tavrel.invalid/#a1javascript%3Aalert(1)",
                 std::nullopt},
        ReadCase{"AnotherKey",
                 "http://launch.tavrel.invalid/#0123456789abcdef0123456789abcdeea1http%3A%2F%2Fh",
                 std::nullopt},
        ReadCase{"TheKeyCutShort", "http://launch.tavrel.invalid/#0123456789abcdefa1http%3A%2F%2Fh",
                 std::nullopt},
        ReadCase{"TheKeyInCapitals",
                 "http://launch.tavrel.invalid/#0123456789ABCDEF0123456789ABCDEFa1http%3A%2F%2Fh",
                 std::nullopt},
        ReadCase{"NoKeyForTheRun", "http://launch.tavrel.invalid/#a1http%3A%2F%2Fh", std::nullopt,
                 false, ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(StandInKey, HexOfTheRandomBytes) {
  EXPECT_EQ(StandInKey(std::string(16, '\xA5')), "a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5");
  // The length is given because a string made from the literal alone would end at its first zero
  // byte. Each byte becomes two digits with a leading zero kept, so 16 bytes make the 32 digits of
  // a key.
  EXPECT_EQ(StandInKey(std::string("\x00\x01\xfe\xff", 4) + std::string(12, '\x10')),
            "0001feff101010101010101010101010");
  EXPECT_EQ(StandInKey(std::string(20, '\x01')), "01010101010101010101010101010101")
      << "only as many bytes as the key needs";
  EXPECT_EQ(StandInKey(std::string(15, '\x01')), "") << "too few bytes for a whole key";
}

struct AddressCase {
  const char* what;
  std::string address;
  bool expected;
};

class StandInHost : public testing::TestWithParam<AddressCase> {};

// The browser loads nothing from the stand-in's host, key or not.
TEST_P(StandInHost, IsKnownWhateverFollows) {
  EXPECT_EQ(IsStandIn(GetParam().address), GetParam().expected);
}

// The host must be followed by nothing or by "/", ":", "?" or "#". In ALongerHost a dot follows,
// which makes it another host. The match is made at the start of the address and for http alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandInHost,
    testing::Values(AddressCase{"Bare", "http://launch.tavrel.invalid/", true},
                    AddressCase{"WithoutTheSlash", "http://launch.tavrel.invalid", true},
                    AddressCase{"APath", "http://launch.tavrel.invalid/a/b", true},
                    AddressCase{"APort", "http://launch.tavrel.invalid:81/", true},
                    AddressCase{"AQuery", "http://launch.tavrel.invalid?a", true},
                    AddressCase{"AFragment", "http://launch.tavrel.invalid#a1x", true},
                    AddressCase{"ALongerHost", "http://launch.tavrel.invalid.example/", false},
                    AddressCase{"Https", "https://launch.tavrel.invalid/", false},
                    AddressCase{"InTheQuery", "http://h/?http://launch.tavrel.invalid/", false}),
    [](const auto& info) { return std::string(info.param.what); });

class StandInLoad : public testing::TestWithParam<AddressCase> {};

TEST_P(StandInLoad, OnlyAWebPageLoadsInAStandInsPlace) {
  EXPECT_EQ(StandInMayLoad(GetParam().address), GetParam().expected);
}

// The address must begin with the http or https scheme, in small letters or capitals, and two
// slashes. Relative lacks the slashes, a leading space is not skipped, and a blob is refused
// although a web address stands inside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandInLoad,
    testing::Values(AddressCase{"Http", "http://h/a b", true},
                    AddressCase{"HttpsInCapitals", "HTTPS://h/", true},
                    AddressCase{"Script", "javascript:alert(document.cookie)", false},
                    AddressCase{"ScriptInCapitals", "JavaScript://h/%0Aalert(1)", false},
                    AddressCase{"LocalFile", "file:///etc/passwd", false},
                    AddressCase{"Data", "data:text/html,<script>alert(1)</script>", false},
                    AddressCase{"LoadGame", "client://loadgame|http://h/", false},
                    AddressCase{"Blob", "blob:http://h/1", false},
                    AddressCase{"AboutPage", "about:blank", false},
                    AddressCase{"Relative", "http:h/", false},
                    AddressCase{"LeadingSpace", " http://h/", false},
                    AddressCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tavrel
