// The container every form and panel lays its controls out on: children sit at their designed
// pixels and sizes (negative offsets included), whatever their own size requests say, and the
// canvas has a window of its own, so it clips them and paints its colour behind them.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "platform/Controls.h"

namespace tavrel::gtk {

// A new floating canvas; it asks for no size of its own.
[[nodiscard]] GtkWidget* CanvasNew();

// The colour painted behind the children; nothing is painted without one.
void CanvasSetColor(GtkWidget* canvas, std::optional<TColor> color);

// Puts child into canvas (after the children already there, so it is drawn above them) or moves
// it, at the designed bounds.
void CanvasPlace(GtkWidget* canvas, GtkWidget* child, const TRect& bounds);

// A label grows to its text's width, as an auto-sized label does.
void CanvasSetGrowToNaturalWidth(GtkWidget* child, bool grow);

}  // namespace tavrel::gtk
