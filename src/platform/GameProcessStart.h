// When the game page's web process starts. Started with the program, it would cost its memory at
// the login screen, for players who never get further too, and compete with the login page for
// the processor; started at the hand-off, the game page waits for it. The player's first key
// press or click in the login page starts it, so that it is ready by the time the login is sent.
// Once a web process of the program has been killed (most often by the system's memory killer),
// it waits for the hand-off after all: started ahead of need it would add its memory while the
// machine is short of it, and a web process killed while it starts takes the engine, and with it
// the program, down. UI thread only.
#pragma once

namespace tavrel {

class GameProcessStart {
 public:
  // The player pressed a key or a button in the launcher's page: true when the game's process
  // must start now.
  [[nodiscard]] bool PlayerInput();
  // The game window was shown or asked for a page: its process starts with that.
  void Started() { started_ = true; }
  // A web process of the program ended other than by the program's own hand.
  void ProcessKilled() { killed_ = true; }

 private:
  bool started_ = false;
  bool killed_ = false;
};

}  // namespace tavrel
