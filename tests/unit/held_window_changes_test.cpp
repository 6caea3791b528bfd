/*
 * Exercises a queue that holds window show and hide changes back while a handler runs and while a
 * navigation it started is pending. Each test drives a fresh Windows: Change offers a change to
 * Hold and makes it at once if refused, and ApplyDue runs what TakeDue releases. The made list
 * then shows which changes ran and in what order.
 */
#include "platform/HeldWindowChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

// Records the changes in the order they are made.
struct Windows {
  HeldWindowChanges held;
  std::vector<std::string> made;
  // The addresses of these three ints are the keys, so it does not matter that their values are
  // equal.
  const int launcher = 0;
  const int game = 0;
  const int navigation = 0;

  void Change(const int& window, const char* name, bool show) {
    const std::string what = std::string(show ? "show " : "hide ") + name;
    // When Hold returns true the callback runs later, from ApplyDue, so it captures what by copy;
    // a reference would dangle once Change returns.
    if (!held.Hold(&window, show, [this, what] { made.push_back(what); }))
      made.push_back(what);
  }
  void ApplyDue() {
    for (const auto& apply : held.TakeDue())
      apply();
  }
};

TEST(HeldWindowChanges, OutsideAHoldAChangeIsMadeAtOnce) {
  Windows w;
  w.Change(w.game, "game", true);
  EXPECT_EQ(w.made, std::vector<std::string>{"show game"});
  EXPECT_FALSE(w.held.Await(&w.navigation));
}

TEST(HeldWindowChanges, TheHandlersChangesComeInTheirOrderOnceTheLastHoldEnds) {
  Windows w;
  w.held.BeginHold();
  w.held.BeginHold();
  w.Change(w.game, "game", true);
  w.Change(w.launcher, "launcher", false);
  w.held.EndHold();
  w.ApplyDue();
  EXPECT_TRUE(w.made.empty());
  EXPECT_EQ(w.held.HeldState(&w.game), true);
  EXPECT_EQ(w.held.HeldState(&w.launcher), false);
  w.held.EndHold();
  w.ApplyDue();
  EXPECT_EQ(w.made, (std::vector<std::string>{"show game", "hide launcher"}));
  // HeldState has three answers: true for a held show, false for a held hide, and nullopt once the
  // change has been taken.
  EXPECT_EQ(w.held.HeldState(&w.game), std::nullopt);
}

TEST(HeldWindowChanges, AWindowChangedTwiceKeepsItsPlaceAndTakesItsLastState) {
  Windows w;
  w.held.BeginHold();
  w.Change(w.game, "game", true);
  w.Change(w.launcher, "launcher", false);
  // This replaces the held show in the first slot, so that show does not run at all and the hide
  // still comes before the launcher's.
  w.Change(w.game, "game", false);
  w.held.EndHold();
  w.ApplyDue();
  EXPECT_EQ(w.made, (std::vector<std::string>{"hide game", "hide launcher"}));
}

TEST(HeldWindowChanges, TheChangesWaitForTheNavigationTheHandlerStarted) {
  Windows w;
  w.held.BeginHold();
  w.Change(w.launcher, "launcher", false);
  w.Change(w.game, "game", true);
  EXPECT_TRUE(w.held.Await(&w.navigation));
  EXPECT_FALSE(w.held.Await(&w.navigation)) << "the time limit starts once";
  w.held.EndHold();
  w.ApplyDue();
  EXPECT_TRUE(w.made.empty());
  // The player's own changes meanwhile join the queue rather than overtaking it.
  w.Change(w.launcher, "launcher", true);
  w.ApplyDue();
  EXPECT_TRUE(w.made.empty());
  w.held.Settled(&w.navigation);
  w.ApplyDue();
  EXPECT_EQ(w.made, (std::vector<std::string>{"show launcher", "show game"}));
  EXPECT_FALSE(w.held.Waiting());
}

TEST(HeldWindowChanges, ANavigationOfAHandlerThatChangesNoWindowHoldsNothingBack) {
  Windows w;
  w.held.BeginHold();
  // No change is held yet, so Await declines the navigation and the end of the hold leaves nothing
  // to wait for.
  EXPECT_FALSE(w.held.Await(&w.navigation));
  w.held.EndHold();
  EXPECT_FALSE(w.held.Waiting());
  w.Change(w.game, "game", false);
  EXPECT_EQ(w.made, std::vector<std::string>{"hide game"});
}

TEST(HeldWindowChanges, AfterTheTimeLimitNothingWaitsForTheNavigation) {
  Windows w;
  w.held.BeginHold();
  w.Change(w.game, "game", true);
  (void)w.held.Await(&w.navigation);
  w.held.EndHold();
  w.held.StopWaiting();
  w.ApplyDue();
  EXPECT_EQ(w.made, std::vector<std::string>{"show game"});
  // A late word from that navigation changes nothing.
  w.held.Settled(&w.navigation);
  w.Change(w.launcher, "launcher", false);
  EXPECT_EQ(w.made, (std::vector<std::string>{"show game", "hide launcher"}));
}

TEST(HeldWindowChanges, AWindowThatIsGoneLosesItsHeldChange) {
  Windows w;
  w.held.BeginHold();
  w.Change(w.game, "game", true);
  w.Change(w.launcher, "launcher", false);
  w.held.Forget(&w.game);
  w.held.EndHold();
  w.ApplyDue();
  EXPECT_EQ(w.made, std::vector<std::string>{"hide launcher"});
}

}  // namespace
}  // namespace tavrel
