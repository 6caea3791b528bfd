#include "platform/TrayIconSize.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tavrel {
namespace {

struct SizeCase {
  const char* Name;
  int Offered;
  int Scale;
  int Pixels;
};

// The 16-unit tray icon in the trays players have: trayer's 22-pixel socket, for a program at
// scale 1 and at scale 2 (which sees 11 units), and a panel of scale 2.
TEST(TrayIconPixels, ShrinksToTheTrayButNeverGrowsPastTheDrawing) {
  for (const SizeCase& c :
       {SizeCase{"1x program, 1x tray of 22", 22, 1, 16},
        SizeCase{"2x program, 1x tray of 22", 11, 2, 22},
        SizeCase{"2x program, 2x tray of 44", 22, 2, 32},
        SizeCase{"1x program, 1x tray of 12", 12, 1, 12},
        SizeCase{"2x program, tray of 9 pixels", 4, 2, 8},
        SizeCase{"no size offered yet", 0, 2, 32}, SizeCase{"no scale known", 11, 0, 11}}) {
    EXPECT_EQ(TrayIconPixels(16, c.Offered, c.Scale), c.Pixels) << c.Name;
  }
}

TEST(RenderingFor, TakesTheSizeElseShrinksTheNextLargerElseTheLargest) {
  const std::vector<int> sides{16, 22, 24, 32, 44, 48, 64, 96, 128};
  EXPECT_EQ(RenderingFor(sides, 22), 1u);
  EXPECT_EQ(RenderingFor(sides, 16), 0u);
  EXPECT_EQ(RenderingFor(sides, 20), 1u);
  EXPECT_EQ(RenderingFor(sides, 8), 0u);
  EXPECT_EQ(RenderingFor(sides, 200), 8u);
  EXPECT_EQ(RenderingFor({}, 22), std::nullopt);
}

}  // namespace
}  // namespace tavrel
