// A control's widget placed on its parent's canvas, following the control's bounds and visibility.
#include "gtk/GtkPeers.h"

#include "gtk/GtkCanvas.h"

namespace tavrel::gtk {

PlacedWidget::PlacedWidget(TControl& control, GtkWidget* widget, void* handler_data)
    : control_(control), widget_(widget), handler_data_(handler_data) {
  g_object_ref_sink(widget_);
  if (TWinControl* parent = control.Parent()) {
    if (auto* owner = dynamic_cast<CanvasOwner*>(parent->Peer())) {
      CanvasPlace(owner->ChildCanvas(), widget_, control.BoundsRect());
    }
  }
  gtk_widget_set_visible(widget_, control.Visible());
  ChildShapeChanged(control);
}

PlacedWidget::~PlacedWidget() {
  g_signal_handlers_disconnect_by_data(widget_, handler_data_);
  gtk_widget_destroy(widget_);
  g_object_unref(widget_);
}

void PlacedWidget::SyncBounds() {
  if (GtkWidget* canvas = gtk_widget_get_parent(widget_)) {
    CanvasPlace(canvas, widget_, control_.BoundsRect());
  }
  ChildShapeChanged(control_);
}

void PlacedWidget::SyncVisible() {
  gtk_widget_set_visible(widget_, control_.Visible());
  ChildShapeChanged(control_);
}

}  // namespace tavrel::gtk
