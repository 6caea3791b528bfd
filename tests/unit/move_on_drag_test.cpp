#include "platform/MoveOnDrag.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

constexpr int kThreshold = 8;

TEST(MoveOnDrag, StartsOncePastTheThresholdOnEitherAxisFromThePress) {
  struct Case {
    int X;
    int Y;
    bool Starts;
  };
  for (const Case& c : {Case{108, 200, false}, Case{92, 208, false}, Case{109, 200, true},
                        Case{100, 191, true}, Case{91, 209, true}}) {
    MoveOnDrag move;
    move.Pressed({1, 100, 200});
    const auto start = move.Moved(c.X, c.Y, true, kThreshold);
    ASSERT_EQ(start.has_value(), c.Starts) << c.X << "," << c.Y;
    if (start) {
      // The move starts from the press, so the window keeps the point the player took it by.
      EXPECT_EQ(start->Button, 1);
      EXPECT_EQ(start->X, 100);
      EXPECT_EQ(start->Y, 200);
    }
    EXPECT_EQ(move.Waiting(), !c.Starts);
  }
}

TEST(MoveOnDrag, StartsOnlyOnce) {
  MoveOnDrag move;
  move.Pressed({1, 0, 0});
  ASSERT_TRUE(move.Moved(20, 0, true, kThreshold));
  EXPECT_FALSE(move.Moved(40, 0, true, kThreshold));
}

// A click, or the first press of a double click, never becomes a move.
TEST(MoveOnDrag, AButtonSeenUpOrACancelEndsTheWait) {
  MoveOnDrag released;
  released.Pressed({1, 0, 0});
  EXPECT_FALSE(released.Moved(2, 2, false, kThreshold));
  EXPECT_FALSE(released.Moved(50, 50, true, kThreshold));

  MoveOnDrag cancelled;
  cancelled.Pressed({1, 0, 0});
  cancelled.Cancel();
  EXPECT_FALSE(cancelled.Waiting());
  EXPECT_FALSE(cancelled.Moved(50, 50, true, kThreshold));
}

TEST(MoveOnDrag, NothingWaitsWithoutAPress) {
  MoveOnDrag move;
  EXPECT_FALSE(move.Waiting());
  EXPECT_FALSE(move.Moved(50, 50, true, kThreshold));
}

}  // namespace
}  // namespace tavrel
