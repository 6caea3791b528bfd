/*
 * Checks how a channel number and a page address select a launch rule, and how the game address is
 * cut out of a load-game address. One table row asks for both decisions, the one before navigation
 * and the one at its completion, so a row fixes the pair of answers for one address. The cut is
 * tested apart from the rules and also gets addresses that carry no load-game marker.
 */
#include "core/LaunchRules.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// None in either column means that no rule applies at that stage. The two columns are independent:
// on channel 17 the client form has a rule before navigation and None at completion.
struct RuleCase {
  std::int32_t channel;
  const char* url;
  TLaunchRule before;
  TLaunchRule complete;
};

TEST(LaunchRules, DecideByChannelAndMarker) {
  const RuleCase cases[] = {
      // Channel 1 looks for its short code only, anywhere, case-sensitively.
      {1, "http://qlnx.example.com/game", TLaunchRule::A, TLaunchRule::E},
      {1, "http://x.example.com/play?code=qlnx", TLaunchRule::A, TLaunchRule::E},
      {1, "http://x.example.com/QLNX", TLaunchRule::None, TLaunchRule::None},
      {1, "client://loadgame|http://g.example.com/", TLaunchRule::None, TLaunchRule::None},
      {1, "http://x.example.com/?openmode=1", TLaunchRule::None, TLaunchRule::None},
      // Channel 17: the client form before it starts; load-game only after it completed.
      {17, "http://x.example.com/start?client=pc", TLaunchRule::B, TLaunchRule::None},
      {17, "client://loadgame|http://g.example.com/", TLaunchRule::None, TLaunchRule::F},
      {17, "http://x.example.com/?openmode=1", TLaunchRule::None, TLaunchRule::None},
      {17, "http://x.example.com/?client=PC", TLaunchRule::None, TLaunchRule::None},
      // Every other channel: load-game wins over open-mode.
      {121, "client://loadgame|http://g.example.com/?openmode=1", TLaunchRule::C, TLaunchRule::F},
      {121, "xclient://loadgame|http://g.example.com/", TLaunchRule::C, TLaunchRule::F},
      {121, "http://g.example.com/?openmode=1", TLaunchRule::D, TLaunchRule::None},
      {121, "http://g.example.com/?openmode=10", TLaunchRule::D, TLaunchRule::None},
      {121, "http://g.example.com/?OpenMode=1", TLaunchRule::None, TLaunchRule::None},
      {121, "http://g.example.com/?client=pc&qlnx", TLaunchRule::None, TLaunchRule::None},
      {121, "Client://LoadGame|http://g.example.com/", TLaunchRule::None, TLaunchRule::None},
      {0, "client://loadgame|x", TLaunchRule::C, TLaunchRule::F},
      {121, "about:blank", TLaunchRule::None, TLaunchRule::None},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + " " + c.url);
    EXPECT_EQ(RuleBeforeNavigate(c.channel, c.url), c.before);
    EXPECT_EQ(RuleNavigateComplete(c.channel, c.url), c.complete);
  }
}

TEST(LaunchRules, CutsTheGameAddressAtTheNineteenthCharacter) {
  const std::pair<const char*, const char*> cases[] = {
      {"client://loadgame|http://g.example.com/s1?windowsize=max",
       "http://g.example.com/s1?windowsize=max"},
      {"xclient://loadgame|http://g.example.com/", "|http://g.example.com/"},
      {"http://portal.example.com/client://loadgame|http://g/",
       "ple.com/client://loadgame|http://g/"},
      {"client://loadgame|", ""},
      {"client://loadgame", ""},
      {"", ""},
      {"123456789012345678X", "X"},
  };
  for (const auto& [url, game] : cases) {
    EXPECT_EQ(CutGameAddress(url), game) << url;
  }
}

}  // namespace
}  // namespace tavrel
