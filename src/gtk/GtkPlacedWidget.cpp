// A control's widget placed on its parent's canvas, following the control's bounds and visibility.
#include "gtk/GtkPeers.h"

#include "gtk/GtkCanvas.h"

namespace tavrel::gtk {

PlacedWidget::PlacedWidget(TControl& control, GtkWidget* widget, void* handler_data)
    : control_(control), widget_(widget), handler_data_(handler_data) {
  if (TWinControl* parent = control.Parent()) {
    // A parent with no peer yet, or with a peer that has no canvas, gives null here and the widget
    // stays unplaced; SyncBounds will not place it later, as it only moves a widget that already
    // has a container.
    if (auto* owner = dynamic_cast<CanvasOwner*>(parent->Peer())) {
      CanvasPlace(owner->ChildCanvas(), widget_.get(), control.BoundsRect());
    }
  }
  gtk_widget_set_visible(widget_.get(), control.Visible());
  ChildShapeChanged(control);
}

PlacedWidget::~PlacedWidget() {
  // Done in the body, while widget_ still holds its reference: signals sent during the widget's
  // destruction would otherwise reach a peer being torn down.
  g_signal_handlers_disconnect_by_data(widget_.get(), handler_data_);
}

void PlacedWidget::SyncBounds() {
  if (GtkWidget* canvas = gtk_widget_get_parent(widget_.get())) {
    CanvasPlace(canvas, widget_.get(), control_.BoundsRect());
  }
  ChildShapeChanged(control_);
}

void PlacedWidget::SyncVisible() {
  gtk_widget_set_visible(widget_.get(), control_.Visible());
  ChildShapeChanged(control_);
}

}  // namespace tavrel::gtk
