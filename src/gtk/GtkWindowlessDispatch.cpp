// Presses on a container's own surface handed to the windowless control under the pointer.
#include "gtk/GtkCommon.h"
#include "gtk/GtkPeers.h"
#include "gtk/GtkToolkit.h"

namespace tavrel::gtk {

// A button not listed, such as 8, reports as the left one, yet Release compares the raw GDK
// number, so it raises no Click.
TMouseButton ToMouseButton(guint button) {
  switch (button) {
    case GDK_BUTTON_SECONDARY:
      return TMouseButton::mbRight;
    case GDK_BUTTON_MIDDLE:
      return TMouseButton::mbMiddle;
    default:
      return TMouseButton::mbLeft;
  }
}

namespace {

// Pictures and labels have no window: the container finds the one under the pointer, topmost
// (last created) first.
TControl* WindowlessControlAt(TWinControl& container, int x, int y) {
  const auto& children = container.Controls();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    TControl* child = *it;
    if (!child->Visible())
      continue;
    // Other kinds of control are passed over, and a picture lying beneath one can still be found.
    if (!dynamic_cast<TImage*>(child) && !dynamic_cast<TLabel*>(child))
      continue;
    const TRect& b = child->BoundsRect();
    // The right and bottom edges are outside: Left 10 with Width 20 takes x from 10 to 29, so
    // neighbours never share a point.
    if (x >= b.Left && x < b.Left + b.Width && y >= b.Top && y < b.Top + b.Height)
      return child;
  }
  return nullptr;
}

}  // namespace

void WindowlessDispatch::Press(const GdkEventButton* event) {
  const bool double_click = event->type == GDK_2BUTTON_PRESS;
  if (!double_click && event->type != GDK_BUTTON_PRESS)
    return;
  const int x = Floor(event->x);
  const int y = Floor(event->y);
  // GDK sends a plain press before the double one. That press is only remembered here, and the
  // double press that follows clears it and is delivered instead, so the control gets one
  // MouseDown.
  if (!double_click && EndsDoubleClick(event)) {
    skipped_press_ = Point{x, y};
    return;
  }
  skipped_press_.reset();
  Deliver(event->button, x, y, double_click);
}

void WindowlessDispatch::Deliver(guint button, int x, int y, bool double_click) {
  TControl* target = WindowlessControlAt(container_, x, y);
  // With no picture or label under the pointer, the container itself is the target and the
  // coordinates stay unshifted.
  TControl& control = target ? *target : static_cast<TControl&>(container_);
  pressed_ = &control;
  pressed_button_ = button;
  // The second press of a double click has raised DblClick, so its release must not raise Click
  // too.
  click_on_release_ = !double_click;
  if (double_click && button == GDK_BUTTON_PRIMARY)
    control.DblClick();
  control.MouseDown(ToMouseButton(button), target ? x - target->Left() : x,
                    target ? y - target->Top() : y);
}

void WindowlessDispatch::Release(const GdkEventButton* event) {
  // A press left to a double click that never came is still a press.
  if (skipped_press_) {
    const Point press = *skipped_press_;
    skipped_press_.reset();
    Deliver(event->button, press.X, press.Y, false);
  }
  TControl* control = pressed_;
  // Releasing another button leaves the press pending for its own release.
  if (!control || event->button != pressed_button_)
    return;
  // Cleared before the handlers run, so a press is answered by one MouseUp at most.
  pressed_ = nullptr;
  const bool windowless = control != &container_;
  const int x = Floor(event->x) - (windowless ? control->Left() : 0);
  const int y = Floor(event->y) - (windowless ? control->Top() : 0);
  control->MouseUp(ToMouseButton(event->button), x, y);
  // For a picture at Left 100 with Width 50, a release at 120 gives x 20 and clicks; one at 160
  // gives 60 and does not.
  if (click_on_release_ && event->button == GDK_BUTTON_PRIMARY && x >= 0 && y >= 0 &&
      x < control->Width() && y < control->Height()) {
    control->Click();
  }
}

}  // namespace tavrel::gtk
