/*
 * Gives child widgets the exact rectangles recorded for them, whatever size they would ask for, on
 * a GtkFixed subclass that can paint a background colour. CanvasPlace stores a child's rectangle
 * as object data on the child, and the canvas's size allocation later reads it back in
 * AllocateChild. A layout change therefore shows only after GTK's next allocation pass, not when
 * the call returns.
 */
#include "gtk/GtkCanvas.h"

#include "gtk/GLibHandles.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkCompat.h"

namespace {

struct TavrelCanvas {
  GtkFixed parent;
  gboolean has_color;
  GdkRGBA color;
};

struct TavrelCanvasClass {
  GtkFixedClass parent_class;
};

G_DEFINE_TYPE(TavrelCanvas, tavrel_canvas, GTK_TYPE_FIXED)

constexpr const char* kBoundsKey = "tavrel-bounds";
constexpr const char* kGrowKey = "tavrel-grow";

TavrelCanvas* AsCanvas(GtkWidget* widget) {
  return G_TYPE_CHECK_INSTANCE_CAST(widget, tavrel_canvas_get_type(), TavrelCanvas);
}

// The canvas itself asks for nothing: its size comes from its own designed bounds, set as a size
// request, or from the window it fills.
void CanvasPreferredSize(GtkWidget*, gint* minimum, gint* natural) {
  *minimum = 0;
  *natural = 0;
}

void AllocateChild(GtkWidget* child, gpointer data) {
  auto* canvas = static_cast<GtkWidget*>(data);
  if (!gtk_widget_get_visible(child))
    return;
  GtkRequisition minimum;
  GtkRequisition natural;
  // GTK wants to be asked before it is told.
  gtk_widget_get_preferred_size(child, &minimum, &natural);
  const auto* bounds =
      static_cast<const tavrel::TRect*>(g_object_get_data(G_OBJECT(child), kBoundsKey));
  // A child with no recorded bounds gets its minimum size at the canvas's corner.
  GtkAllocation allocation{0, 0, minimum.width, minimum.height};
  if (bounds) {
    allocation = {bounds->Left, bounds->Top, bounds->Width, bounds->Height};
  }
  // Only the width grows, and it never shrinks: bounds 80 wide with a natural width of 120 give
  // 120, with 60 they stay at 80.
  if (g_object_get_data(G_OBJECT(child), kGrowKey) && natural.width > allocation.width) {
    allocation.width = natural.width;
  }
  // Bounds may be empty or negative, but GTK expects at least one pixel each way.
  allocation.width = std::max(allocation.width, 1);
  allocation.height = std::max(allocation.height, 1);
  // Child positions count from the window they are drawn in. Without its own window the canvas
  // shares an ancestor's, so a child at 10 in a canvas at 100 goes to 110.
  if (!gtk_widget_get_has_window(canvas)) {
    GtkAllocation own;
    gtk_widget_get_allocation(canvas, &own);
    allocation.x += own.x;
    allocation.y += own.y;
  }
  gtk_widget_size_allocate(child, &allocation);
}

void CanvasSizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
  // The parent class's handler is not called, so storing the allocation and moving the window must
  // happen here. Before realizing there is no window to move.
  gtk_widget_set_allocation(widget, allocation);
  if (gtk_widget_get_has_window(widget) && gtk_widget_get_realized(widget)) {
    gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y,
                           allocation->width, allocation->height);
  }
  gtk_container_forall(GTK_CONTAINER(widget), AllocateChild, widget);
}

gboolean CanvasDraw(GtkWidget* widget, cairo_t* cr) {
  TavrelCanvas* canvas = AsCanvas(widget);
  // Painted before the parent class draws the children, or the colour would cover them.
  if (canvas->has_color) {
    gdk_cairo_set_source_rgba(cr, &canvas->color);
    cairo_paint(cr);
  }
  return GTK_WIDGET_CLASS(tavrel_canvas_parent_class)->draw(widget, cr);
}

void tavrel_canvas_class_init(TavrelCanvasClass* klass) {
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->get_preferred_width = CanvasPreferredSize;
  widget_class->get_preferred_height = CanvasPreferredSize;
  widget_class->size_allocate = CanvasSizeAllocate;
  widget_class->draw = CanvasDraw;
}

void tavrel_canvas_init(TavrelCanvas* canvas) {
  canvas->has_color = FALSE;
  canvas->color = GdkRGBA{0, 0, 0, 1};
  // GtkFixed has no window by default; with one, the canvas's drawing and its children's positions
  // start at its own corner.
  gtk_widget_set_has_window(GTK_WIDGET(canvas), TRUE);
}

}  // namespace

namespace tavrel::gtk {

GtkWidget* CanvasNew() {
  return GTK_WIDGET(g_object_new(tavrel_canvas_get_type(), nullptr));
}

void CanvasSetColor(GtkWidget* widget, std::optional<TColor> color) {
  TavrelCanvas* canvas = AsCanvas(widget);
  // An empty colour stops the painting and lets what lies behind show.
  canvas->has_color = color.has_value();
  if (color)
    canvas->color = ToRgba(*color);
  gtk_widget_queue_draw(widget);
}

void CanvasPlace(GtkWidget* canvas, GtkWidget* child, const TRect& bounds) {
  // The child owns this copy, which is freed when new bounds replace it or the child is finalized.
  g_object_set_data_full(G_OBJECT(child), kBoundsKey, new TRect(bounds),
                         [](gpointer data) { delete static_cast<TRect*>(data); });
  if (gtk_widget_get_parent(child) == canvas) {
    gtk_fixed_move(GTK_FIXED(canvas), child, bounds.Left, bounds.Top);
    gtk_widget_queue_resize(child);
  } else {
    gtk_fixed_put(GTK_FIXED(canvas), child, bounds.Left, bounds.Top);
    // Tab goes through the controls in the order the form describes them, not by their place.
    const ListPtr children(gtk_container_get_children(GTK_CONTAINER(canvas)));
    SetFocusChain(GTK_CONTAINER(canvas), children.get());
  }
}

void CanvasSetGrowToNaturalWidth(GtkWidget* child, bool grow) {
  // Only the key's presence counts; null removes it. No resize is queued here, so the change waits
  // for the next allocation.
  g_object_set_data(G_OBJECT(child), kGrowKey, grow ? GINT_TO_POINTER(1) : nullptr);
}

}  // namespace tavrel::gtk
