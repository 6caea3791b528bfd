// Shows and hides of the program's windows held back while the launcher hands over to the game
// window. Mapping a window and painting it first wait on the display server several times, and
// the game's navigation, whose policy answers come from the same thread, would wait behind them:
// the changes are made once the handler is over and the game's navigation has committed (or
// failed, or the caller's time limit has passed), in the order asked. The player sees the switch
// as the game's page arrives, with something to show. UI thread only; the caller applies what
// TakeDue() gives and keeps the time limit.
#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace tavrel {

class HeldWindowChanges {
 public:
  using Key = const void*;

  // A handler that may hand over begins and ends; they nest.
  void BeginHold() { ++holds_; }
  void EndHold() {
    if (holds_ > 0)
      --holds_;
  }
  [[nodiscard]] bool Holding() const { return holds_ > 0; }

  // Holds a window's show or hide; false when nothing is held, and the change is the caller's to
  // make at once. A window changed twice keeps its first place in the order and its last state.
  [[nodiscard]] bool Hold(Key window, bool show, std::function<void()> apply);
  // The window is gone: its held change with it.
  void Forget(Key window);
  // The state the window is to take, while a change of it is held.
  [[nodiscard]] std::optional<bool> HeldState(Key window) const;

  // A navigation started while a handler holds changes: they wait for it as well (with none held,
  // nothing waits). True when it is the first one waited for, for the caller to start its time
  // limit.
  [[nodiscard]] bool Await(Key navigation);
  // The navigation committed, failed, or will never come.
  void Settled(Key navigation);
  // The time limit passed: nothing is waited for any longer.
  void StopWaiting() { awaited_.clear(); }
  [[nodiscard]] bool Waiting() const { return !awaited_.empty(); }

  // The changes to make now, in order: none while a handler holds or a navigation is waited for.
  [[nodiscard]] std::vector<std::function<void()>> TakeDue();

 private:
  struct Change {
    Key Window;
    bool Show;
    std::function<void()> Apply;
  };

  int holds_ = 0;
  std::vector<Change> held_;
  std::vector<Key> awaited_;
};

}  // namespace tavrel
