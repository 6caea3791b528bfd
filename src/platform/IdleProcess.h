// When a browser's web process may end because nothing it holds can be seen or used. After most
// hand-offs the launcher stays hidden for good on a blank page, while its web process keeps the
// engine's memory and timers of a whole page. Ended, the process costs nothing; a navigation
// asked of that browser later starts a new one and loads as before. A process that still runs a
// page (a launch that keeps the login page, a window the login page opened, which can reach the
// launcher's page) or a page on its way stays, and the end waits for the game's page to have
// loaded. UI thread only.
#pragma once

#include <string>

namespace tavrel {

struct IdleBrowser {
  bool EverShown = false;  // its window has been on the screen
  bool Shown = false;      // its window is on the screen
  std::string Location;    // the page it shows
  bool Loading = false;    // a navigation is under way or waiting
  int OtherPages = 0;      // pages of other windows on the same web process
  bool Ended = false;      // its process has already gone
  // The game's page is on its way: ending a process takes the processor from it for a while.
  bool GameLoading = false;
};

// Whether the browser's web process may be ended now.
[[nodiscard]] bool MayEndWebProcess(const IdleBrowser& browser);

}  // namespace tavrel
