// Mouse buttons as toolkits number them, and the clicks and double clicks made from presses and
// releases. The backend forwards the toolkit's raw presses and releases; what they mean to the
// controls is decided here, the same for every backend. UI thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Controls.h"

namespace tavrel {

// Buttons as X11, GDK and most toolkits number them; others (a mouse's back and forward) come
// through with their own numbers.
inline constexpr unsigned kPrimaryButton = 1;
inline constexpr unsigned kMiddleButton = 2;
inline constexpr unsigned kSecondaryButton = 3;

// The control event's button; any other button counts as the left one.
[[nodiscard]] TMouseButton MouseButtonOf(unsigned button);

// Tells a press that is the second of a double click from any other, by the toolkit's own rule:
// the same button on the same window within the double-click time and distance of the first
// press, which itself was no second press; a third quick press starts over. A toolkit that reports
// a double click after its second press would otherwise show that press first.
class DoubleClickCounter {
 public:
  struct Press {
    std::uint32_t Time;     // milliseconds
    std::uintptr_t Window;  // the toolkit's window the press is on
    unsigned Button;
    double X;  // in the window
    double Y;
  };
  // Counts the press; true when it is the second of a double click.
  [[nodiscard]] bool Count(const Press& press, unsigned interval_ms, int distance);

 private:
  // The last two presses, as the toolkit counts them: [0] the last press, [1] the first press of
  // the double click it ended, if it ended one.
  std::uint32_t time_[2] = {0, 0};
  std::uintptr_t window_[2] = {0, 0};
  unsigned button_[2] = {0, 0};
  double x_ = 0;
  double y_ = 0;
};

// What a press is, as the backend saw it.
enum class PressKind {
  Press,           // a press
  SecondOfDouble,  // the second press of a double click, which the double click stands in for
  DoubleClick,     // the double click, reported after its second press
};

// Presses on a container's own surface go to the windowless control under the pointer (pictures,
// labels: topmost, that is last created, first), or to the container itself. A double click (left
// button) comes as the double click followed by its press; a press and release of the left button
// on the same control click it. Coordinates are the container's.
class WindowlessDispatch {
 public:
  explicit WindowlessDispatch(TWinControl& container) : container_(container) {}
  void Press(unsigned button, int x, int y, PressKind kind);
  void Release(unsigned button, int x, int y);

 private:
  struct Point {
    int X;
    int Y;
  };
  void Deliver(unsigned button, int x, int y, bool double_click);

  TWinControl& container_;
  TControl* pressed_ = nullptr;
  unsigned pressed_button_ = 0;
  bool click_on_release_ = false;
  std::optional<Point> skipped_press_;
};

}  // namespace tavrel
