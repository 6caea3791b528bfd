#include "platform/IdleProcess.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tavrel {
namespace {

struct IdleCase {
  std::string Name;
  IdleBrowser Browser;
  bool MayEnd;
};

void PrintTo(const IdleCase& idle, std::ostream* out) {
  *out << idle.Name;
}

IdleBrowser HiddenBlank() {
  IdleBrowser browser;
  browser.EverShown = true;
  browser.Location = "about:blank";
  return browser;
}

template <typename Change>
IdleBrowser HiddenBlankBut(Change change) {
  IdleBrowser browser = HiddenBlank();
  change(browser);
  return browser;
}

class IdleProcess : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleProcess, EndsOnlyWhenNothingOnItCanBeSeenOrUsed) {
  EXPECT_EQ(MayEndWebProcess(GetParam().Browser), GetParam().MayEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, IdleProcess,
    ::testing::Values(
        IdleCase{"HiddenOnABlankPage", HiddenBlank(), true},
        IdleCase{"Shown", HiddenBlankBut([](IdleBrowser& b) { b.Shown = true; }), false},
        // At start the launcher loads its blank page before its window first shows.
        IdleCase{"NotShownYet", HiddenBlankBut([](IdleBrowser& b) { b.EverShown = false; }), false},
        // The channel-1 launch keeps the login page running in the hidden launcher.
        IdleCase{"KeepsAPage",
                 HiddenBlankBut([](IdleBrowser& b) { b.Location = "http://partner.test/login"; }),
                 false},
        IdleCase{"BlankWithAQuery",
                 HiddenBlankBut([](IdleBrowser& b) { b.Location = "about:blank?x"; }), false},
        IdleCase{"NoPageYet", HiddenBlankBut([](IdleBrowser& b) { b.Location.clear(); }), false},
        IdleCase{"Loading", HiddenBlankBut([](IdleBrowser& b) { b.Loading = true; }), false},
        // A window the login page opened can still navigate the launcher's page.
        IdleCase{"AWindowOfItsPageOpen", HiddenBlankBut([](IdleBrowser& b) { b.OtherPages = 1; }),
                 false},
        IdleCase{"AlreadyEnded", HiddenBlankBut([](IdleBrowser& b) { b.Ended = true; }), false},
        // Right after the hand-off; it ends once the game's page has loaded.
        IdleCase{"TheGamePageLoading", HiddenBlankBut([](IdleBrowser& b) { b.GameLoading = true; }),
                 false}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace tavrel
