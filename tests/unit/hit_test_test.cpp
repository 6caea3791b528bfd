/*
 * Checks how a point is mapped to a Windows hit-test code for a launcher sized at its right and
 * bottom edges and a game window sized on all four sides. Each test derives the edges from the
 * rectangle and probes points close to where one zone meets the next. Repeating the same offsets
 * with negative coordinates shows that only the position relative to the window counts.
 */
#include "core/HitTest.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

struct HitCase {
  int x;
  int y;
  int expected;
};

TEST(LauncherHitTest, SizingAtRightAndBottomCaptionElsewhere) {
  // Also on a monitor left of and above the primary one.
  for (const TRect window : {TRect{360, 125, 1134, 691}, TRect{-1500, -800, 1134, 691}}) {
    // For the first window r is 360 + 1134 = 1494 and b is 125 + 691 = 816. Sizing starts at x =
    // 1492, so x = 1491 is still caption, and the point (1494, 816) itself counts as the corner.
    const int r = window.Left + window.Width;
    const int b = window.Top + window.Height;
    const HitCase cases[] = {
        {r - 2, b - 2, HTBOTTOMRIGHT},
        {r, b, HTBOTTOMRIGHT},
        {r - 2, window.Top, HTRIGHT},
        {r - 3, b - 2, HTBOTTOM},
        {window.Left, window.Top, HTCAPTION},
        {r - 3, b - 3, HTCAPTION},
        {window.Left - 1, window.Top, HTNOWHERE},
        {window.Left, window.Top - 1, HTNOWHERE},
    };
    for (const HitCase& c : cases) {
      EXPECT_EQ(LauncherHitTest(c.x, c.y, window), c.expected) << c.x << "," << c.y;
    }
  }
}

TEST(GameWindowHitTest, MarginEdgesAndCaption) {
  for (const TRect w : {TRect{192, 104, 1536, 832}, TRect{-1700, -900, 1536, 832}}) {
    const int r = w.Left + w.Width;
    const int b = w.Top + w.Height;
    const int mid_x = w.Left + w.Width / 2;
    const int mid_y = w.Top + w.Height / 2;
    // Corners win over the dragging top row: in the first window y = 104 is caption at mid_x but
    // sizes at x = 194. The caption's last row is y = 134.
    const HitCase restored[] = {
        {r - 1, b - 1, HTBOTTOMRIGHT},
        {w.Left, b - 1, HTBOTTOMLEFT},
        {w.Left + 2, w.Top, HTTOPLEFT},
        {r - 2, w.Top + 2, HTTOPRIGHT},
        {r - 2, mid_y, HTRIGHT},
        {mid_x, b - 2, HTBOTTOM},
        {w.Left + 1, mid_y, HTLEFT},
        // The top row drags; the row below it sizes.
        {mid_x, w.Top, HTCAPTION},
        {mid_x, w.Top + 1, HTTOP},
        {mid_x, w.Top + 2, HTTOP},
        {mid_x, w.Top + 3, HTCAPTION},
        {mid_x, w.Top + 30, HTCAPTION},
        {mid_x, w.Top + 31, HTNOWHERE},
        {w.Left - 1, mid_y, HTNOWHERE},
    };
    for (const HitCase& c : restored) {
      EXPECT_EQ(GameWindowHitTest(c.x, c.y, w, false), c.expected) << c.x << "," << c.y;
    }
    // Filled: no caption, but the edges still size.
    EXPECT_EQ(GameWindowHitTest(mid_x, w.Top, w, true), HTNOWHERE);
    EXPECT_EQ(GameWindowHitTest(mid_x, w.Top + 10, w, true), HTNOWHERE);
    EXPECT_EQ(GameWindowHitTest(mid_x, w.Top + 1, w, true), HTTOP);
    EXPECT_EQ(GameWindowHitTest(r - 1, b - 1, w, true), HTBOTTOMRIGHT);
  }
}

}  // namespace
}  // namespace tavrel
