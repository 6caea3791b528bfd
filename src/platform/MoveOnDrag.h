// The desktop's move of a window that a press asks for starts once the pointer has gone past the
// drag threshold with the button still held, and not at all when the button comes up first.
// Handed to the window manager with the press, a click would be its too: one that takes the move
// up only after the release (a busy desktop) keeps the pointer for the next press, which the
// window then never sees, and a double click on the title bar is lost. UI thread only.
#pragma once

#include <optional>

namespace tavrel {

class MoveOnDrag {
 public:
  // The press that asked for the move, at root coordinates.
  struct Press {
    int Button = 0;
    int X = 0;
    int Y = 0;
  };

  void Pressed(const Press& press) { waiting_ = press; }
  // The pointer is at (x, y), with the press's button held or not: the press, once the move is
  // due. The press waits no longer then, nor once its button is seen up.
  [[nodiscard]] std::optional<Press> Moved(int x, int y, bool held, int threshold);
  // A release, another press, or a grab taken elsewhere: no move.
  void Cancel() { waiting_.reset(); }
  [[nodiscard]] bool Waiting() const { return waiting_.has_value(); }
  // The button of the press that waits; 0 when none does.
  [[nodiscard]] int Button() const { return waiting_ ? waiting_->Button : 0; }

 private:
  std::optional<Press> waiting_;
};

}  // namespace tavrel
