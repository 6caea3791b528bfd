/*
 * Matches a cursor point against a window's edges in a chain of tests where the first hit wins, so
 * corners come before the edges whose tests they also pass.
 */
#include "core/HitTest.h"

namespace tavrel {

int LauncherHitTest(int x, int y, const TRect& w) {
  const int right = w.Left + w.Width;
  const int bottom = w.Top + w.Height;
  if (x >= right - 2 && y >= bottom - 2)
    return HTBOTTOMRIGHT;
  if (x >= right - 2)
    return HTRIGHT;
  if (y >= bottom - 2)
    return HTBOTTOM;
  if (w.Left <= x && x <= right && w.Top <= y && y <= bottom)
    return HTCAPTION;
  return HTNOWHERE;
}

int GameWindowHitTest(int x, int y, const TRect& w, bool is_maximized) {
  const int right = w.Left + w.Width;
  const int bottom = w.Top + w.Height;
  if (x >= right - 2 && y >= bottom - 2)
    return HTBOTTOMRIGHT;
  if (x <= w.Left + 2 && y >= bottom - 2)
    return HTBOTTOMLEFT;
  if (x <= w.Left + 2 && y <= w.Top + 2)
    return HTTOPLEFT;
  if (x >= right - 2 && y <= w.Top + 2)
    return HTTOPRIGHT;
  if (x >= right - 2)
    return HTRIGHT;
  if (y >= bottom - 2)
    return HTBOTTOM;
  if (w.Left <= x && x <= w.Left + 2)
    return HTLEFT;
  // With w.Top at 100 in a restored window, rows 101 and 102 size it, while row 100 falls through
  // to the caption test below, as do 103 to 130.
  if (w.Top < y && y <= w.Top + 2)
    return HTTOP;
  if (w.Left <= x && x <= right && w.Top <= y && y <= w.Top + 30 && !is_maximized) {
    return HTCAPTION;
  }
  return HTNOWHERE;
}

}  // namespace tavrel
