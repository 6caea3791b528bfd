/*
 * Turns raw presses and releases into control events. DoubleClickCounter recognises second presses
 * from the last two it kept. WindowlessDispatch picks the control under a press and remembers it,
 * so the matching release goes to that control wherever the pointer is by then.
 */
#include "platform/PointerInput.h"

#include <cmath>
#include <cstddef>

namespace tavrel {

TMouseButton MouseButtonOf(unsigned button) {
  switch (button) {
    case kSecondaryButton:
      return TMouseButton::mbRight;
    case kMiddleButton:
      return TMouseButton::mbMiddle;
    default:
      return TMouseButton::mbLeft;
  }
}

// With an interval of 400, presses at 1000 and 1300 make a double click; one at 1700 is before
// 1000 + 800, so it is the triple click and clears everything, and the next press counts as a
// first.
bool DoubleClickCounter::Count(const Press& press, unsigned interval_ms, int distance) {
  // A press soon after a double click is its triple click: no second press, and the count
  // starts over.
  if (press.Time < time_[1] + 2 * interval_ms && press.Window == window_[1] &&
      press.Button == button_[1]) {
    *this = DoubleClickCounter{};
    return false;
  }
  const bool second = press.Time < time_[0] + interval_ms && press.Window == window_[0] &&
                      press.Button == button_[0] && std::abs(press.X - x_) <= distance &&
                      std::abs(press.Y - y_) <= distance;
  time_[1] = second ? time_[0] : 0;
  window_[1] = second ? window_[0] : 0;
  button_[1] = second ? button_[0] : 0;
  time_[0] = press.Time;
  window_[0] = press.Window;
  button_[0] = press.Button;
  x_ = press.X;
  y_ = press.Y;
  return second;
}

namespace {

// Pictures and labels have no window: the container finds the one under the pointer, topmost
// (last created) first.
TControl* WindowlessControlAt(TWinControl& container, int x, int y) {
  const auto& children = container.Controls();
  for (std::size_t i = children.size(); i-- > 0;) {
    TControl* child = children[i];
    if (!child->Visible())
      continue;
    if (!dynamic_cast<TImage*>(child) && !dynamic_cast<TLabel*>(child))
      continue;
    const TRect& b = child->BoundsRect();
    // Right and bottom edges are exclusive, so adjoining controls never both claim a point.
    if (x >= b.Left && x < b.Left + b.Width && y >= b.Top && y < b.Top + b.Height)
      return child;
  }
  return nullptr;
}

}  // namespace

void WindowlessDispatch::Press(unsigned button, int x, int y, PressKind kind) {
  if (kind == PressKind::SecondOfDouble) {
    // Held back until it is known whether a double click follows: DoubleClick replaces it, while a
    // release delivers it as a plain press.
    skipped_press_ = Point{x, y};
    return;
  }
  skipped_press_.reset();
  Deliver(button, x, y, kind == PressKind::DoubleClick);
}

void WindowlessDispatch::Deliver(unsigned button, int x, int y, bool double_click) {
  TControl* target = WindowlessControlAt(container_, x, y);
  TControl& control = target ? *target : static_cast<TControl&>(container_);
  pressed_ = &control;
  pressed_button_ = button;
  // The first press's release has already clicked, so the release after a double click sends
  // MouseUp without another Click.
  click_on_release_ = !double_click;
  if (double_click && button == kPrimaryButton)
    control.DblClick();
  control.MouseDown(MouseButtonOf(button), target ? x - target->Left() : x,
                    target ? y - target->Top() : y);
}

void WindowlessDispatch::Release(unsigned button, int x, int y) {
  // A press left to a double click that never came is still a press.
  if (skipped_press_) {
    const Point press = *skipped_press_;
    skipped_press_.reset();
    Deliver(button, press.X, press.Y, false);
  }
  TControl* control = pressed_;
  if (!control || button != pressed_button_)
    return;
  // Cleared before the handlers run, so a press is released once; a release of another button
  // returns above and leaves it waiting.
  pressed_ = nullptr;
  const bool windowless = control != &container_;
  const int local_x = x - (windowless ? control->Left() : 0);
  const int local_y = y - (windowless ? control->Top() : 0);
  control->MouseUp(MouseButtonOf(button), local_x, local_y);
  // A Click needs the release inside the control: for a label at Left 10 with Width 50, releasing
  // at x 65 gives 55, so only MouseUp is sent.
  if (click_on_release_ && button == kPrimaryButton && local_x >= 0 && local_y >= 0 &&
      local_x < control->Width() && local_y < control->Height()) {
    control->Click();
  }
}

}  // namespace tavrel
