// When the game page's web process starts. Started with the program, it would cost its memory at
// the login screen, for players who never get further too, and compete with the login page for
// the processor; started at the hand-off, the game page waits for it. The player's first key
// press or click in the login page starts it, so that it is ready by the time the login is sent.
// UI thread only.
#pragma once

namespace tavrel {

class GameProcessStart {
 public:
  // The player pressed a key or a button in the launcher's page: true when the game's process
  // must start now.
  [[nodiscard]] bool PlayerInput();
  // The game window was shown or asked for a page: its process starts with that.
  void Started() { started_ = true; }

 private:
  bool started_ = false;
};

}  // namespace tavrel
