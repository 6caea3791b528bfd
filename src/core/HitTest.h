// Answers of the two windows' hit tests, from the cursor's screen point and the window's screen
// rectangle. HTNOWHERE leaves the press to the toolkit.
#pragma once

#include "platform/Messages.h"
#include "platform/Services.h"

namespace tavrel {

// Launcher: sizing at the right and bottom two pixels, caption anywhere else on the window.
[[nodiscard]] int LauncherHitTest(int x, int y, const TRect& window);

// Game window: sizing on the two-pixel margin; the caption along the top while restored. The top
// row itself is caption, not a sizing edge.
[[nodiscard]] int GameWindowHitTest(int x, int y, const TRect& window, bool is_maximized);

}  // namespace tavrel
