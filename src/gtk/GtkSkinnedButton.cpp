// The skinned button's peer (a graphic control): it draws its pictures on its parent's surface
// and has an input-only window of its own for its crossings and presses.
#include <optional>

#include "gtk/GtkCommon.h"
#include "gtk/GtkPeers.h"
#include "gtk/GtkPictures.h"
#include "platform/PointerInput.h"

namespace tavrel::gtk {

namespace {

// Draws on its parent's surface and has an input-only window of its own, so it gets its crossings
// and, through the implicit grab, the release of a press that began on it.
class GtkGraphicPeer final : public GraphicPeer {
 public:
  explicit GtkGraphicPeer(TGraphicControl& control)
      : control_(control), box_(control, MakeBox(), this) {
    GtkWidget* box = box_.Widget();
    Connect(box, "draw", OnDraw, this);
    Connect(box, "button-press-event", OnPress, this);
    Connect(box, "button-release-event", OnRelease, this);
    Connect(box, "enter-notify-event", OnEnter, this);
    Connect(box, "leave-notify-event", OnLeave, this);
  }

  void SyncBounds() override { box_.SyncBounds(); }
  void SyncVisible() override { box_.SyncVisible(); }
  void Refresh() override { Invalidate(); }
  void Invalidate() override {
    pending_.reset();
    gtk_widget_queue_draw(box_.Widget());
  }

  void DrawBitmap(const TBitmap& bitmap) override {
    if (bitmap.Empty())
      return;
    if (painting_) {
      PaintPicture(painting_, bitmap, gtk_widget_get_scale_factor(box_.Widget()));
      return;
    }
    // Outside a paint the picture must show at once, and must not be painted over by the
    // control's own Paint on the way.
    pending_ = bitmap;
    gtk_widget_queue_draw(box_.Widget());
  }

 private:
  static GtkWidget* MakeBox() {
    GtkWidget* box = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
    gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                   GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    return box;
  }

  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkGraphicPeer*>(data);
    Guarded([&] {
      if (self->pending_) {
        const TBitmap bitmap = *self->pending_;
        self->pending_.reset();
        PaintPicture(cr, bitmap, gtk_widget_get_scale_factor(widget));
        return;
      }
      self->painting_ = cr;
      try {
        self->control_.Paint();
      } catch (...) {
        self->painting_ = nullptr;
        throw;
      }
      self->painting_ = nullptr;
    });
    return FALSE;
  }

  static gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkGraphicPeer*>(data);
    if (event->type != GDK_BUTTON_PRESS)
      return TRUE;
    Guarded([&] {
      self->control_.MouseDown(MouseButtonOf(event->button), Floor(event->x), Floor(event->y));
    });
    return TRUE;
  }

  static gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkGraphicPeer*>(data);
    Guarded([&] {
      self->control_.MouseUp(MouseButtonOf(event->button), Floor(event->x), Floor(event->y));
    });
    return TRUE;
  }

  // A press's grab ending reports a crossing the control has seen already; only changes count.
  static gboolean OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    auto* self = static_cast<GtkGraphicPeer*>(data);
    if (event->detail == GDK_NOTIFY_INFERIOR || self->pointer_inside_)
      return FALSE;
    self->pointer_inside_ = true;
    Guarded([&] { self->control_.MouseEnter(); });
    return FALSE;
  }

  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    auto* self = static_cast<GtkGraphicPeer*>(data);
    if (event->detail == GDK_NOTIFY_INFERIOR || !self->pointer_inside_)
      return FALSE;
    self->pointer_inside_ = false;
    Guarded([&] { self->control_.MouseLeave(); });
    return FALSE;
  }

  TGraphicControl& control_;
  PlacedWidget box_;
  cairo_t* painting_ = nullptr;
  std::optional<TBitmap> pending_;
  bool pointer_inside_ = false;
};

}  // namespace

std::unique_ptr<GraphicPeer> MakeGraphicPeer(TGraphicControl& control) {
  return std::make_unique<GtkGraphicPeer>(control);
}

}  // namespace tavrel::gtk
