/*
 * Pins down a one-shot latch: PlayerInput returns true on a fresh object's first call, and false
 * after an earlier input, after Started or after ProcessKilled.
 */
#include "platform/GameProcessStart.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(GameProcessStart, TheFirstInputAtTheLoginStartsItOnce) {
  GameProcessStart start;
  EXPECT_TRUE(start.PlayerInput());
  EXPECT_FALSE(start.PlayerInput());
}

TEST(GameProcessStart, InputAfterTheGameStartedStartsNothing) {
  GameProcessStart start;
  start.Started();
  EXPECT_FALSE(start.PlayerInput());
}

TEST(GameProcessStart, NoInputStartsItOnceAWebProcessWasKilled) {
  GameProcessStart start;
  start.ProcessKilled();
  EXPECT_FALSE(start.PlayerInput());
  // A refused input does not re-arm the start.
  EXPECT_FALSE(start.PlayerInput());
}

}  // namespace
}  // namespace tavrel
