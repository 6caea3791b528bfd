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
      std::string name;
      for (const char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

struct ReadCase {
  const char* what;
  std::string uri;
  std::optional<std::string> address;
  bool top = false;
};

class StandInRead : public testing::TestWithParam<ReadCase> {};

TEST_P(StandInRead, GivesTheAddressThePageMeant) {
  const ReadCase& c = GetParam();
  const auto navigation = ReadStandIn(c.uri);
  ASSERT_EQ(navigation.has_value(), c.address.has_value());
  if (navigation) {
    EXPECT_EQ(navigation->Address, *c.address);
    EXPECT_EQ(navigation->TopFrame, c.top);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandInRead,
    testing::Values(
        ReadCase{"GetForm",
                 "http://launch.tavrel.invalid/?user=al+ice&pw=%C3%A9#g1client%3A%2F%2Floadgame%7"
                 "Chttp%3A%2F%2Fh%2Fgame%3Fx%3D1",
                 "client://loadgame|http://h/game?user=al+ice&pw=%C3%A9", true},
        ReadCase{"GetFormInAFrame",
                 "http://launch.tavrel.invalid/?a=1#g0client%3A%2F%2Floadgame%7Chttp%3A%2F%2Fh%2Fg",
                 "client://loadgame|http://h/g?a=1", false},
        ReadCase{"GetFormWithoutData",
                 "http://launch.tavrel.invalid/?#g1client%3A%2F%2Floadgame%7Chttp%3A%2F%2Fh%2Fg",
                 "client://loadgame|http://h/g?", true},
        ReadCase{"AsItIs",
                 "http://launch.tavrel.invalid/#a0client%3A%2F%2Floadgame%7Chttp%3A%2F%2Fh%2Fg%3Fx"
                 "%3D1",
                 "client://loadgame|http://h/g?x=1", false},
        // Text beyond ASCII comes back as its UTF-8 bytes.
        ReadCase{"TextBeyondAscii",
                 "http://launch.tavrel.invalid/#a1client%3A%2F%2Floadgame%7Chttp%3A%2F%2Fh%2F%E7%"
                 "8E%A9",
                 "client://loadgame|http://h/\xE7\x8E\xA9", true},
        ReadCase{"MalformedEscapesStay", "http://launch.tavrel.invalid/#a0100%25%zz%4", "100%%zz%4",
                 false},
        ReadCase{"AnotherAddress", "http://h/?a=1#g1client", std::nullopt},
        ReadCase{"NoFragment", "http://launch.tavrel.invalid/?a=1", std::nullopt},
        ReadCase{"UnknownKind", "http://launch.tavrel.invalid/#x1client", std::nullopt},
        ReadCase{"UnknownFrame", "http://launch.tavrel.invalid/#g2client", std::nullopt},
        ReadCase{"APath", "http://launch.tavrel.invalid/path#a1client", std::nullopt},
        ReadCase{"TooShort", "http://launch.tavrel.invalid/#g", std::nullopt}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tavrel
