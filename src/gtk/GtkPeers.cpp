/*
 * Gives forms, panels, pictures, labels, edit boxes, buttons and popup menus their GTK widgets.
 * Each peer holds a reference to its control: changes in the control arrive through the Sync
 * methods, and GTK signals go back as calls on the control. A child's peer puts its widget on the
 * canvas of its parent's peer through PlacedWidget, so the parent's peer has to exist first.
 * Pictures and labels have no window to take the mouse, so their container hands them presses
 * through WindowlessDispatch. A change to a form's direct child also reaches the form's peer,
 * which reshapes a see-through window once the main loop gets to it.
 */
#include "gtk/GtkPeers.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gtk/GtkCanvas.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkToolkit.h"
#include "platform/Application.h"

namespace tavrel::gtk {

namespace {

// Takes a handler of any signature and casts it, so the compiler does not check it against the
// signal: the parameters and return type must be those GTK documents for that signal. The data
// pointer is also what the destructors disconnect by.
template <typename Handler>
void Connect(GtkWidget* widget, const char* signal, Handler handler, void* data) {
  g_signal_connect(widget, signal, G_CALLBACK(handler), data);
}

// Tells a control that its window has been painted, children included.
void ConnectPainted(GtkWidget* canvas, TControl& control) {
  // Connected after the default handler, which is the one that draws the children. The data is the
  // control and not the peer, so disconnecting by the peer leaves this handler in place; the form
  // and panel destructors disconnect it by the control as well.
  g_signal_connect_after(canvas, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) {
                           Guarded([&] { static_cast<TControl*>(data)->Painted(); });
                           return FALSE;
                         }),
                         &control);
}

// Gives declarations only, for the caller to put inside a rule of its own. The size is in pixels,
// so 13 becomes "font-size: 13px;" and does not follow the screen's point scaling.
std::string FontCss(int height_px) {
  return "font-family: " + std::string(kFontFamilies) +
         "; font-size: " + std::to_string(height_px) + "px;";
}

// Rounds down also below zero, where a plain cast would round towards it: -0.4 becomes -1 and not
// 0, so a pointer just left of a control does not count as being on its first pixel.
[[nodiscard]] int Floor(double value) {
  return static_cast<int>(std::floor(value));
}

// Where a picture is opaque enough to be part of a shaped window, in the picture's own pixels.
cairo_region_t* OpaqueRegion(GdkPixbuf* picture) {
  // Only pictures with four 8-bit channels have an alpha byte at offset 3 of each pixel, as the
  // loop below reads it. Any other picture counts as opaque all over.
  const int width = gdk_pixbuf_get_width(picture);
  const int height = gdk_pixbuf_get_height(picture);
  if (!gdk_pixbuf_get_has_alpha(picture) || gdk_pixbuf_get_n_channels(picture) != 4 ||
      gdk_pixbuf_get_bits_per_sample(picture) != 8) {
    const cairo_rectangle_int_t all{0, 0, width, height};
    return cairo_region_create_rectangle(&all);
  }
  const guchar* pixels = gdk_pixbuf_read_pixels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  // Each row is cut into runs of pixels with an alpha above 127, each one pixel high. A row with
  // alphas 0, 200, 200, 127, 255 gives a run at x 1 of width 2 and one at x 4 of width 1.
  std::vector<cairo_rectangle_int_t> runs;
  for (int y = 0; y < height; ++y) {
    // Rows are stride bytes apart, which can be more than width * 4. The cast makes the product
    // pointer-sized, so a large picture does not overflow int.
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    int x = 0;
    while (x < width) {
      while (x < width && row[x * 4 + 3] <= 127)
        ++x;
      const int start = x;
      while (x < width && row[x * 4 + 3] > 127)
        ++x;
      if (x > start)
        runs.push_back({start, y, x - start, 1});
    }
  }
  return cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size()));
}

// The opaque part of an image control, in its own coordinates; cached, as the artwork never
// changes during a run. The caller owns the result.
cairo_region_t* ImageMask(const TImage& image) {
  static std::map<std::string, cairo_region_t*> masks;
  const TBitmap& picture = image.Picture();
  // The size and the stretch flag are part of the key because the mask depends on both: a control
  // resized from 40x20 to 80x40 gets a second entry and not the old mask.
  const std::string key = picture.Resource + (image.Stretch ? "@stretch " : "@") +
                          std::to_string(image.Width()) + "x" + std::to_string(image.Height());
  auto found = masks.find(key);
  if (found == masks.end()) {
    cairo_region_t* mask = nullptr;
    if (GdkPixbuf* pixbuf = LoadPicture(picture.Resource)) {
      if (image.Stretch && image.Width() > 0 && image.Height() > 0 &&
          (gdk_pixbuf_get_width(pixbuf) != image.Width() ||
           gdk_pixbuf_get_height(pixbuf) != image.Height())) {
        // Nearest sampling copies source pixels and blends none, so the scaled edge has no
        // in-between alphas that the threshold would have to split.
        GdkPixbuf* scaled =
            gdk_pixbuf_scale_simple(pixbuf, image.Width(), image.Height(), GDK_INTERP_NEAREST);
        mask = OpaqueRegion(scaled);
        g_object_unref(scaled);
      } else {
        mask = OpaqueRegion(pixbuf);
      }
    } else {
      // A picture that cannot be loaded gets an empty region, which is cached too, so its control
      // adds nothing to the window's shape.
      mask = cairo_region_create();
    }
    found = masks.emplace(key, mask).first;
  }
  // The cached region stays in the map and the caller gets a copy, because ApplyShape moves and
  // clips what it receives.
  return cairo_region_copy(found->second);
}

// Draws a picture with its top-left corner at the origin, at its own size.
void PaintPicture(cairo_t* cr, const TBitmap& bitmap) {
  if (bitmap.Empty())
    return;
  GdkPixbuf* pixbuf = LoadPicture(bitmap.Resource);
  if (!pixbuf)
    return;
  // Save and restore keep the clip and the source from reaching what is drawn next on the same
  // context, such as a second bitmap in one Paint.
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, bitmap.Width, bitmap.Height);
  cairo_clip(cr);
  gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// --- Form ---------------------------------------------------------------------------------------

GdkWindowEdge EdgeOf(int hit) {
  // Names no case for the bottom right corner, which falls to the default along with every code
  // that is not a sizing one. OnPress therefore asks IsSizingAnswer first.
  switch (hit) {
    case HTLEFT:
      return GDK_WINDOW_EDGE_WEST;
    case HTRIGHT:
      return GDK_WINDOW_EDGE_EAST;
    case HTTOP:
      return GDK_WINDOW_EDGE_NORTH;
    case HTBOTTOM:
      return GDK_WINDOW_EDGE_SOUTH;
    case HTTOPLEFT:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case HTTOPRIGHT:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case HTBOTTOMLEFT:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    default:
      return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
}

// Null stands for no cursor of the form's own, as over the caption or the client area.
const char* CursorNameOf(int hit) {
  switch (hit) {
    case HTLEFT:
      return "w-resize";
    case HTRIGHT:
      return "e-resize";
    case HTTOP:
      return "n-resize";
    case HTBOTTOM:
      return "s-resize";
    case HTTOPLEFT:
      return "nw-resize";
    case HTTOPRIGHT:
      return "ne-resize";
    case HTBOTTOMLEFT:
      return "sw-resize";
    case HTBOTTOMRIGHT:
      return "se-resize";
    default:
      return nullptr;
  }
}

// Relies on the eight sizing codes lying together, with HTLEFT the lowest and HTBOTTOMRIGHT the
// highest.
[[nodiscard]] bool IsSizingAnswer(int hit) {
  return hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
}

// A top-level window filled by one canvas that holds the child widgets. Moves and sizes go out as
// requests and are answered later by configure events, so the peer has to tell late answers from
// changes the user made; requested_, last_report_ and settle_timeout_ serve that.
class GtkFormPeer final : public FormPeer, public CanvasOwner {
 public:
  explicit GtkFormPeer(TForm& form) : form_(form), presses_(form) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // GTK holds its own reference to a top-level window. This one keeps window_ a valid pointer
    // until the destructor gives it back, even if the window is destroyed earlier.
    g_object_ref_sink(window_);
    gtk_window_set_decorated(GTK_WINDOW(window_), form.DialogFrame);
    if (form.DialogFrame) {
      gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
      gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
    }
    gtk_window_set_role(GTK_WINDOW(window_), form.Name().c_str());
    gtk_window_set_title(GTK_WINDOW(window_), form.Caption().c_str());
    if (GdkPixbuf* icon = LoadPicture(form.Icon.Resource)) {
      gtk_window_set_icon(GTK_WINDOW(window_), icon);
    }
    if (form.MinWidth > 0 || form.MinHeight > 0) {
      GdkGeometry hints{};
      hints.min_width = form.MinWidth;
      hints.min_height = form.MinHeight;
      gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    canvas_ = CanvasNew();
    CanvasSetColor(canvas_, form.Color());
    gtk_widget_add_events(
        canvas_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    gtk_container_add(GTK_CONTAINER(window_), canvas_);
    gtk_widget_show(canvas_);
    Connect(window_, "delete-event", OnDelete, this);
    Connect(window_, "configure-event", OnConfigure, this);
    Connect(canvas_, "button-press-event", OnPress, this);
    Connect(canvas_, "button-release-event", OnRelease, this);
    Connect(canvas_, "motion-notify-event", OnMotion, this);
    ConnectPainted(canvas_, form_);
    // Comes before the window is realized, so that the window is created with the form's place and
    // size, and after OnConfigure is connected, so that no answer to the request is missed.
    SyncBounds();
    // A form's window exists, hidden, from the form's creation on, as tools expect of it.
    gtk_widget_realize(window_);
  }

  ~GtkFormPeer() override {
    // The idle and timeout sources hold a bare pointer to this peer and would run on a deleted
    // object if they were left. The signal handlers go next, before the destruction of the window
    // can set any of them off.
    if (shape_idle_)
      g_source_remove(shape_idle_);
    if (settle_timeout_)
      g_source_remove(settle_timeout_);
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(canvas_, this);
    g_signal_handlers_disconnect_by_data(canvas_, &form_);
    gtk_widget_destroy(window_);
    g_object_unref(window_);
  }

  void SyncBounds() override {
    const TRect& bounds = form_.BoundsRect();
    gtk_window_move(GTK_WINDOW(window_), bounds.Left, bounds.Top);
    // GTK does not accept a size of zero, so a form with an empty width or height is only moved.
    if (bounds.Width > 0 && bounds.Height > 0) {
      gtk_window_resize(GTK_WINDOW(window_), bounds.Width, bounds.Height);
      // A window the user cannot size takes its content's size, not the one asked for.
      if (form_.DialogFrame)
        gtk_widget_set_size_request(canvas_, bounds.Width, bounds.Height);
    }
    // Until the window reports these bounds, what it reports is the answer to older requests.
    requested_ = bounds;
    // Reports gathered for an earlier request say nothing about this one. The timer starts again
    // too, so a row of quick calls waits 500 ms from the last of them.
    last_report_.reset();
    if (settle_timeout_)
      g_source_remove(settle_timeout_);
    settle_timeout_ = g_timeout_add(kSettleMs, OnSettled, this);
  }

  GtkFormPeer(const GtkFormPeer&) = delete;
  GtkFormPeer& operator=(const GtkFormPeer&) = delete;

  void SyncVisible() override {
    if (form_.Visible()) {
      // ApplyShape runs right here, so a queued run would only repeat it. The shape has to be set
      // before the window is shown, or a see-through form could appear as a full rectangle first.
      if (shape_idle_) {
        g_source_remove(shape_idle_);
        shape_idle_ = 0;
      }
      ApplyShape();
      // The place is asked for again because a window manager may choose one of its own for a
      // window that is being shown.
      gtk_window_move(GTK_WINDOW(window_), form_.Left(), form_.Top());
      gtk_window_present(GTK_WINDOW(window_));
    } else {
      gtk_widget_hide(window_);
    }
  }

  void SyncText() override { gtk_window_set_title(GTK_WINDOW(window_), form_.Caption().c_str()); }
  void SyncLook() override { CanvasSetColor(canvas_, form_.Color()); }
  void Refresh() override { gtk_widget_queue_draw(window_); }
  void Invalidate() override { gtk_widget_queue_draw(window_); }
  void SetFocus() override { gtk_window_present(GTK_WINDOW(window_)); }
  [[nodiscard]] WindowHandle Handle() const override { return ToHandle(window_); }
  [[nodiscard]] GtkWidget* ChildCanvas() const override { return canvas_; }

  void Minimize() override { gtk_window_iconify(GTK_WINDOW(window_)); }

  // Hands the move to the window manager, which needs the button held, the pointer's place on the
  // screen and the time of the press. A press being handled now supplies them all; otherwise
  // button 1 is assumed, the pointer is asked for its place, and the time comes from whatever
  // event is current.
  void BeginSystemMove() override {
    guint button = 1;
    gint x = 0;
    gint y = 0;
    guint32 time = GDK_CURRENT_TIME;
    GdkEvent* event = gtk_get_current_event();
    if (event && (event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS)) {
      button = event->button.button;
      x = Floor(event->button.x_root);
      y = Floor(event->button.y_root);
      time = event->button.time;
    } else {
      GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
      gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
      if (event)
        time = gdk_event_get_time(event);
    }
    // gtk_get_current_event returns a copy, which belongs to the caller.
    if (event)
      gdk_event_free(event);
    // The move starts from where the window was last asked to go, not from where it still is.
    if (settle_timeout_ && gtk_widget_get_realized(window_)) {
      gdk_window_move_resize(gtk_widget_get_window(window_), requested_.Left, requested_.Top,
                             requested_.Width, requested_.Height);
    }
    gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(button), x, y, time);
  }

  // The children changed in a way that may change the window's shape.
  void QueueShape() {
    // A pending idle covers all changes made before it runs, so moving ten pictures in a row
    // reshapes the window once.
    if (!form_.TransparentColor || shape_idle_)
      return;
    // This priority comes ahead of GTK's own layout and redraw, so the new shape is in place
    // before the changed children are painted.
    shape_idle_ = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkFormPeer*>(data);
          // Cleared first, as returning G_SOURCE_REMOVE ends this source: a change made while the
          // shape is applied can then queue a new one.
          self->shape_idle_ = 0;
          Guarded([&] { self->ApplyShape(); });
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }

 private:
  // A see-through form is shaped to its pictures' opaque pixels and its other controls, so the
  // rest of it neither shows nor takes the mouse, with or without a compositor.
  void ApplyShape() {
    if (!form_.TransparentColor)
      return;
    // Starts from nothing and adds each visible child, so a see-through form without visible
    // children shows nothing at all.
    cairo_region_t* shape = cairo_region_create();
    for (TControl* child : form_.Controls()) {
      if (!child->Visible())
        continue;
      const TRect& b = child->BoundsRect();
      const cairo_rectangle_int_t rect{b.Left, b.Top, b.Width, b.Height};
      if (const auto* image = dynamic_cast<const TImage*>(child)) {
        cairo_region_t* mask = ImageMask(*image);
        // The mask is in the picture's coordinates. For a picture at 10, 20 its first pixel moves
        // to 10, 20 in the form, and the intersection then drops what reaches beyond the control,
        // as an unstretched picture larger than its control does.
        cairo_region_translate(mask, b.Left, b.Top);
        cairo_region_intersect_rectangle(mask, &rect);
        cairo_region_union(shape, mask);
        cairo_region_destroy(mask);
      } else {
        cairo_region_union_rectangle(shape, &rect);
      }
    }
    const cairo_rectangle_int_t client{0, 0, form_.Width(), form_.Height()};
    cairo_region_intersect_rectangle(shape, &client);
    gtk_widget_shape_combine_region(window_, shape);
    // The first call limits what is seen and this one what takes the mouse; both need the same
    // region, so that clicks on the gaps reach the window behind.
    gtk_widget_input_shape_combine_region(window_, shape);
    cairo_region_destroy(shape);
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    Guarded([&] { self->form_.CloseRequested(); });
    // TRUE stops GTK from destroying the window, which is its default answer to a close. The form
    // decides what happens.
    return TRUE;
  }

  // While a request is open, a report that differs from it is only noted. If widths 300 and then
  // 400 were asked for, the late report of 300 is put aside, the one of 400 ends the wait, and a
  // later 450 goes to the form at once as the user's change. Without the wait, the 300 would be
  // taken for the user's wish and undo the request for 400.
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    Guarded([&] {
      const TRect now{event->x, event->y, event->width, event->height};
      if (self->settle_timeout_) {
        if (now != self->requested_) {
          self->last_report_ = now;
          return;
        }
        g_source_remove(self->settle_timeout_);
        self->settle_timeout_ = 0;
      }
      if (now != self->form_.BoundsRect())
        self->form_.BoundsChangedByUser(now);
    });
    return FALSE;
  }

  // The window never reported the bounds asked for: it is where it reported itself last.
  static gboolean OnSettled(gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    // The source ends with this call. Clearing the id first means that a SyncBounds set off by the
    // form's answer starts a new timer and does not remove this one.
    self->settle_timeout_ = 0;
    Guarded([&] {
      if (self->last_report_ && *self->last_report_ != self->form_.BoundsRect())
        self->form_.BoundsChangedByUser(*self->last_report_);
    });
    return G_SOURCE_REMOVE;
  }

  static gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    Guarded([&] {
      // The form is asked in screen coordinates what lies under the pointer. HTNOWHERE means the
      // press belongs to the contents; any other answer is about the frame, where only a single
      // press of the primary button acts.
      const int hit = self->form_.HitTest(Floor(event->x_root), Floor(event->y_root));
      if (hit == HTNOWHERE) {
        self->presses_.Press(event);
        return;
      }
      if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY ||
          EndsDoubleClick(event))
        return;
      // From here the window manager runs the drag, and its results come back as configure events
      // through OnConfigure.
      if (hit == HTCAPTION) {
        gtk_window_begin_move_drag(GTK_WINDOW(self->window_), static_cast<gint>(event->button),
                                   Floor(event->x_root), Floor(event->y_root), event->time);
      } else if (IsSizingAnswer(hit)) {
        gtk_window_begin_resize_drag(GTK_WINDOW(self->window_), EdgeOf(hit),
                                     static_cast<gint>(event->button), Floor(event->x_root),
                                     Floor(event->y_root), event->time);
      }
    });
    return TRUE;
  }

  static gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    Guarded([&] { self->presses_.Release(event); });
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    Guarded([&] {
      // The cursor stays as it was while a button is held, so a drag that crosses an edge does not
      // change it.
      if (event->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK))
        return;
      const char* name =
          CursorNameOf(self->form_.HitTest(Floor(event->x_root), Floor(event->y_root)));
      // Compares addresses and not text, which suits the string literals CursorNameOf returns, and
      // saves making a cursor for every movement.
      if (name == self->cursor_name_)
        return;
      self->cursor_name_ = name;
      GdkWindow* window = gtk_widget_get_window(widget);
      GdkCursor* cursor =
          name ? gdk_cursor_new_from_name(gdk_window_get_display(window), name) : nullptr;
      // A null cursor gives the window back its parent's. The window takes its own reference, so
      // the one made here is released.
      gdk_window_set_cursor(window, cursor);
      if (cursor)
        g_object_unref(cursor);
    });
    return FALSE;
  }

  static constexpr guint kSettleMs = 500;

  TForm& form_;
  GtkWidget* window_ = nullptr;
  GtkWidget* canvas_ = nullptr;
  guint shape_idle_ = 0;
  TRect requested_;
  // The newest report that did not match the open request, empty when none has come since it was
  // made.
  std::optional<TRect> last_report_;
  guint settle_timeout_ = 0;
  const char* cursor_name_ = nullptr;
  WindowlessDispatch presses_;
};

// --- Panel --------------------------------------------------------------------------------------

class GtkPanelPeer final : public ControlPeer, public CanvasOwner {
 public:
  explicit GtkPanelPeer(TPanel& panel)
      : panel_(panel), canvas_(panel, CanvasNew(), this), presses_(panel) {
    GtkWidget* canvas = canvas_.Widget();
    CanvasSetColor(canvas, panel.Color());
    gtk_widget_add_events(canvas, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    Connect(canvas, "button-press-event", OnPress, this);
    Connect(canvas, "button-release-event", OnRelease, this);
    ConnectPainted(canvas, panel_);
  }

  // PlacedWidget disconnects only the handlers that carry the peer. The paint handler carries the
  // panel, so it is cut here, while canvas_ still exists.
  ~GtkPanelPeer() override { g_signal_handlers_disconnect_by_data(canvas_.Widget(), &panel_); }
  GtkPanelPeer(const GtkPanelPeer&) = delete;
  GtkPanelPeer& operator=(const GtkPanelPeer&) = delete;

  void SyncBounds() override { canvas_.SyncBounds(); }
  void SyncVisible() override { canvas_.SyncVisible(); }
  void SyncLook() override { CanvasSetColor(canvas_.Widget(), panel_.Color()); }
  void Refresh() override { gtk_widget_queue_draw(canvas_.Widget()); }
  void Invalidate() override { gtk_widget_queue_draw(canvas_.Widget()); }
  [[nodiscard]] WindowHandle Handle() const override { return ToHandle(canvas_.Widget()); }
  [[nodiscard]] GtkWidget* ChildCanvas() const override { return canvas_.Widget(); }

 private:
  static gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkPanelPeer*>(data);
    Guarded([&] { self->presses_.Press(event); });
    return TRUE;
  }

  static gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkPanelPeer*>(data);
    Guarded([&] { self->presses_.Release(event); });
    return TRUE;
  }

  TPanel& panel_;
  PlacedWidget canvas_;
  WindowlessDispatch presses_;
};

// --- Image --------------------------------------------------------------------------------------

// Drawn on its parent's surface, with no input window: presses fall through to the parent, which
// hands them on (see WindowlessDispatch).
class GtkImagePeer final : public ControlPeer {
 public:
  explicit GtkImagePeer(TImage& image) : image_(image), area_(image, MakeArea(), this) {
    Connect(area_.Widget(), "draw", OnDraw, this);
  }

  void SyncBounds() override { area_.SyncBounds(); }
  void SyncVisible() override { area_.SyncVisible(); }
  void SyncLook() override {
    gtk_widget_queue_draw(area_.Widget());
    // A new picture or a changed stretch flag can alter which pixels are opaque, and with them the
    // shape of a see-through form.
    ChildShapeChanged(image_);
  }
  void Refresh() override { gtk_widget_queue_draw(area_.Widget()); }
  void Invalidate() override { gtk_widget_queue_draw(area_.Widget()); }

 private:
  static GtkWidget* MakeArea() {
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_has_window(area, FALSE);
    return area;
  }

  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkImagePeer*>(data);
    Guarded([&] {
      GdkPixbuf* pixbuf = LoadPicture(self->image_.Picture().Resource);
      if (!pixbuf)
        return;
      const int width = gdk_pixbuf_get_width(pixbuf);
      const int height = gdk_pixbuf_get_height(pixbuf);
      cairo_save(cr);
      if (self->image_.Stretch && width > 0 && height > 0) {
        // Scaling the context draws the picture at the control's size: a picture 50 wide in a
        // control 100 wide is drawn at a factor of 2. The check on width and height above keeps
        // the division from meeting zero.
        cairo_scale(cr, static_cast<double>(self->image_.Width()) / width,
                    static_cast<double>(self->image_.Height()) / height);
      }
      gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
    });
    return FALSE;
  }

  TImage& image_;
  PlacedWidget area_;
};

// --- Label --------------------------------------------------------------------------------------

class GtkLabelPeer final : public ControlPeer {
 public:
  explicit GtkLabelPeer(TLabel& label)
      : label_(label), widget_(label, gtk_label_new(label.Caption().c_str()), this) {
    GtkWidget* widget = widget_.Widget();
    gtk_label_set_xalign(GTK_LABEL(widget), 0.0F);
    gtk_label_set_yalign(GTK_LABEL(widget), 0.0F);
    if (label.WordWrap) {
      gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
      gtk_label_set_line_wrap_mode(GTK_LABEL(widget), PANGO_WRAP_WORD_CHAR);
    } else {
      gtk_label_set_single_line_mode(GTK_LABEL(widget), TRUE);
      CanvasSetGrowToNaturalWidth(widget, true);
    }
    SyncLook();
  }

  void SyncBounds() override { widget_.SyncBounds(); }
  void SyncVisible() override { widget_.SyncVisible(); }
  void SyncText() override {
    gtk_label_set_text(GTK_LABEL(widget_.Widget()), label_.Caption().c_str());
  }
  void SyncLook() override {
    std::string css = "label { color: " + CssColor(label_.FontColor) + "; " +
                      FontCss(label_.FontHeight) + " padding: 0; margin: 0; ";
    // Without this declaration the surface below shows through the label.
    if (!label_.Transparent)
      css += "background-color: " + CssColor(label_.Color()) + "; ";
    SetWidgetCss(widget_.Widget(), css + "}");
  }

 private:
  TLabel& label_;
  PlacedWidget widget_;
};

// --- Edit box and push button -------------------------------------------------------------------

// The designed boxes are smaller than the theme's minimum sizes.
constexpr const char* kCompactCss =
    "min-height: 0; min-width: 0; padding-top: 0; padding-bottom: 0;";

class GtkEditPeer final : public ControlPeer {
 public:
  explicit GtkEditPeer(TEdit& edit) : edit_(edit), entry_(edit, gtk_entry_new(), this) {
    GtkWidget* entry = entry_.Widget();
    SetWidgetCss(entry, "entry { " + std::string(kCompactCss) + " padding-left: 2px; " +
                            "padding-right: 2px; " + FontCss(edit.FontHeight) + " }");
    // Filled before "changed" is connected, so the first text is not reported as typed by the
    // user.
    SyncText();
    Connect(entry, "changed", OnChanged, this);
    Connect(entry, "focus-in-event", OnFocusIn, this);
  }

  void SyncBounds() override { entry_.SyncBounds(); }
  void SyncVisible() override { entry_.SyncVisible(); }
  void SyncText() override {
    GtkEntry* entry = GTK_ENTRY(entry_.Widget());
    // Setting the text again would lose the caret's place and the selection. This also ends the
    // round trip in which the user's typing changes the caption and the caption is synced back.
    if (edit_.Caption() == gtk_entry_get_text(entry))
      return;
    // gtk_entry_set_text emits "changed", which would report the program's own text as an edit by
    // the user. The unblock has to name the same function and data as the block.
    g_signal_handlers_block_by_func(entry, reinterpret_cast<gpointer>(OnChanged), this);
    gtk_entry_set_text(entry, edit_.Caption().c_str());
    g_signal_handlers_unblock_by_func(entry, reinterpret_cast<gpointer>(OnChanged), this);
  }
  void SetFocus() override { gtk_widget_grab_focus(entry_.Widget()); }
  [[nodiscard]] WindowHandle Handle() const override { return ToHandle(entry_.Widget()); }

 private:
  static void OnChanged(GtkEditable* editable, gpointer data) {
    auto* self = static_cast<GtkEditPeer*>(data);
    Guarded([&] { self->edit_.TextEditedByUser(gtk_entry_get_text(GTK_ENTRY(editable))); });
  }

  static gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkEditPeer*>(data);
    Guarded([&] { self->edit_.Enter(); });
    // FALSE lets the entry go on to its own handling of the focus, which shows the caret.
    return FALSE;
  }

  TEdit& edit_;
  PlacedWidget entry_;
};

class GtkButtonPeer final : public ControlPeer {
 public:
  explicit GtkButtonPeer(TButton& button)
      : button_(button),
        widget_(button, gtk_button_new_with_label(button.Caption().c_str()), this) {
    SetWidgetCss(widget_.Widget(), "button { " + std::string(kCompactCss) + " padding-left: 2px; " +
                                       "padding-right: 2px; " + FontCss(button.FontHeight) + " }");
    // Set by hand here because SyncEnabled runs only on later changes.
    gtk_widget_set_sensitive(widget_.Widget(), button.Enabled());
    Connect(widget_.Widget(), "clicked", OnClicked, this);
    Connect(widget_.Widget(), "focus-in-event", OnFocusIn, this);
  }

  void SyncBounds() override { widget_.SyncBounds(); }
  void SyncVisible() override { widget_.SyncVisible(); }
  void SyncText() override {
    gtk_button_set_label(GTK_BUTTON(widget_.Widget()), button_.Caption().c_str());
  }
  void SyncEnabled() override { gtk_widget_set_sensitive(widget_.Widget(), button_.Enabled()); }
  void SetFocus() override { gtk_widget_grab_focus(widget_.Widget()); }
  [[nodiscard]] WindowHandle Handle() const override { return ToHandle(widget_.Widget()); }

 private:
  // GTK sends "clicked" for the keyboard as well as the mouse, so both end in the same Click.
  static void OnClicked(GtkButton*, gpointer data) {
    auto* self = static_cast<GtkButtonPeer*>(data);
    Guarded([&] { self->button_.Click(); });
  }

  static gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkButtonPeer*>(data);
    Guarded([&] { self->button_.Enter(); });
    return FALSE;
  }

  TButton& button_;
  PlacedWidget widget_;
};

// --- Skinned button -----------------------------------------------------------------------------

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
    // A request to repaint means the control's own Paint, so a picture still waiting is dropped;
    // otherwise the next draw would show that one.
    pending_.reset();
    gtk_widget_queue_draw(box_.Widget());
  }

  void DrawBitmap(const TBitmap& bitmap) override {
    if (bitmap.Empty())
      return;
    if (painting_) {
      PaintPicture(painting_, bitmap);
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

  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkGraphicPeer*>(data);
    Guarded([&] {
      if (self->pending_) {
        // Used up by one draw: the next, for whatever reason it comes, goes through Paint again.
        const TBitmap bitmap = *self->pending_;
        self->pending_.reset();
        PaintPicture(cr, bitmap);
        return;
      }
      self->painting_ = cr;
      try {
        self->control_.Paint();
      } catch (...) {
        // painting_ is valid only during this draw. Left set after an exception, it would send a
        // later DrawBitmap to a context that is gone.
        self->painting_ = nullptr;
        throw;
      }
      self->painting_ = nullptr;
    });
    return FALSE;
  }

  static gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkGraphicPeer*>(data);
    // GDK reports a double click as two ordinary presses and one extra event. Skipping the extra
    // one leaves the control with one MouseDown for each MouseUp.
    if (event->type != GDK_BUTTON_PRESS)
      return TRUE;
    Guarded([&] {
      // The coordinates are already the control's own, as the event comes from the box's window;
      // nothing is subtracted as it is in WindowlessDispatch.
      self->control_.MouseDown(ToMouseButton(event->button), Floor(event->x), Floor(event->y));
    });
    return TRUE;
  }

  static gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkGraphicPeer*>(data);
    Guarded([&] {
      self->control_.MouseUp(ToMouseButton(event->button), Floor(event->x), Floor(event->y));
    });
    return TRUE;
  }

  // A press's grab ending reports a crossing the control has seen already; only changes count.
  static gboolean OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    auto* self = static_cast<GtkGraphicPeer*>(data);
    // GDK_NOTIFY_INFERIOR marks a crossing between the window and one inside it, where the pointer
    // has not left the control's area.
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

// --- Menus and tray icon ------------------------------------------------------------------------

class GtkMenuPeer final : public MenuPeer {
 public:
  explicit GtkMenuPeer(TPopupMenu& menu) : menu_(menu) {
    menu_widget_ = gtk_menu_new();
    g_object_ref_sink(menu_widget_);
    SyncItems();
  }

  ~GtkMenuPeer() override {
    for (GtkWidget* item : items_)
      g_signal_handlers_disconnect_by_data(item, this);
    gtk_widget_destroy(menu_widget_);
    g_object_unref(menu_widget_);
  }

  GtkMenuPeer(const GtkMenuPeer&) = delete;
  GtkMenuPeer& operator=(const GtkMenuPeer&) = delete;

  // Brings the widgets in line with the menu's entries by position. Missing widgets are added and
  // surplus ones hidden, never removed, so the index stored in each stays true.
  void SyncItems() override {
    const auto& items = menu_.Items();
    while (items_.size() < items.size()) {
      GtkWidget* item = gtk_menu_item_new_with_label("");
      g_object_set_data(G_OBJECT(item), "tavrel-index", GSIZE_TO_POINTER(items_.size()));
      Connect(item, "activate", OnActivate, this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_widget_), item);
      items_.push_back(item);
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
      GtkWidget* item = items_[i];
      if (i >= items.size()) {
        gtk_widget_hide(item);
        continue;
      }
      gtk_menu_item_set_label(GTK_MENU_ITEM(item), items[i]->Caption.c_str());
      // Zero shows no accelerator, so an entry that has lost its shortcut also loses the text for
      // it. The key is only displayed here; nothing is bound to it.
      guint key = 0;
      GdkModifierType mods{};
      if (!items[i]->ShortCut.empty())
        gtk_accelerator_parse(items[i]->ShortCut.c_str(), &key, &mods);
      if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item)); GTK_IS_ACCEL_LABEL(label)) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
      }
      gtk_widget_set_visible(item, items[i]->Visible);
    }
  }

  [[nodiscard]] GtkWidget* Widget() const { return menu_widget_; }

  void Popup(int screen_x, int screen_y) override {
    const GdkRectangle point{screen_x, screen_y, 1, 1};
    GdkEvent* trigger = gtk_get_current_event();
    // The rectangle is relative to the root window, which makes its coordinates those of the
    // screen. The two gravities put the menu's top left corner on the point.
    gtk_menu_popup_at_rect(GTK_MENU(menu_widget_), gdk_get_default_root_window(), &point,
                           GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
    if (trigger)
      gdk_event_free(trigger);
  }

 private:
  static void OnActivate(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<GtkMenuPeer*>(data);
    const auto index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), "tavrel-index"));
    Guarded([&] { self->menu_.ItemClicked(index); });
  }

  TPopupMenu& menu_;
  GtkWidget* menu_widget_ = nullptr;
  std::vector<GtkWidget*> items_;
};

}  // namespace

// --- Shared -------------------------------------------------------------------------------------

PlacedWidget::PlacedWidget(TControl& control, GtkWidget* widget, void* handler_data)
    : control_(control), widget_(widget), handler_data_(handler_data) {
  // A new widget's reference is floating; this makes it the peer's own. The pointer then stays
  // valid even if the parent's canvas is destroyed first.
  g_object_ref_sink(widget_);
  if (TWinControl* parent = control.Parent()) {
    // Without a parent, or with one whose peer has no canvas, the widget stays unplaced, and
    // SyncBounds finds no canvas to move it on.
    if (auto* owner = dynamic_cast<CanvasOwner*>(parent->Peer())) {
      CanvasPlace(owner->ChildCanvas(), widget_, control.BoundsRect());
    }
  }
  gtk_widget_set_visible(widget_, control.Visible());
  ChildShapeChanged(control);
}

PlacedWidget::~PlacedWidget() {
  // The handlers go first, so that nothing GTK emits while destroying the widget reaches a peer
  // that is already partly gone.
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

// Only a form's direct children count. What lies inside a panel cannot change the shape, as
// ApplyShape adds the panel's whole rectangle. A form whose peer is not there yet is passed over.
void ChildShapeChanged(TControl& control) {
  TForm* form = control.OwnerForm();
  if (!form || form == &control || control.Parent() != form)
    return;
  if (auto* peer = dynamic_cast<GtkFormPeer*>(form->Peer()))
    peer->QueueShape();
}

// Any button other than the secondary and the middle one is reported as the left.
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
    // Other kinds of control are skipped because they have windows and get their events
    // themselves.
    if (!dynamic_cast<TImage*>(child) && !dynamic_cast<TLabel*>(child))
      continue;
    const TRect& b = child->BoundsRect();
    // The right and bottom edges are outside: a picture at Left 10 with Width 20 takes x from 10
    // to 29, so neighbours that touch do not overlap.
    if (x >= b.Left && x < b.Left + b.Width && y >= b.Top && y < b.Top + b.Height)
      return child;
  }
  return nullptr;
}

}  // namespace

// GDK sends the second press of a double click both as a press and as a double click. The plain
// one is held back in skipped_press_ and dropped once the double click comes, so the control gets
// MouseDown, MouseUp, Click, then DblClick, MouseDown, MouseUp.
void WindowlessDispatch::Press(const GdkEventButton* event) {
  const bool double_click = event->type == GDK_2BUTTON_PRESS;
  if (!double_click && event->type != GDK_BUTTON_PRESS)
    return;
  const int x = Floor(event->x);
  const int y = Floor(event->y);
  if (!double_click && EndsDoubleClick(event)) {
    skipped_press_ = Point{x, y};
    return;
  }
  skipped_press_.reset();
  Deliver(event->button, x, y, double_click);
}

void WindowlessDispatch::Deliver(guint button, int x, int y, bool double_click) {
  TControl* target = WindowlessControlAt(container_, x, y);
  TControl& control = target ? *target : static_cast<TControl&>(container_);
  // Remembers who got the press, so that the release goes to the same control wherever the pointer
  // is by then.
  pressed_ = &control;
  pressed_button_ = button;
  click_on_release_ = !double_click;
  if (double_click && button == GDK_BUTTON_PRIMARY)
    control.DblClick();
  // Event coordinates are the container's. A press at x 35 on a picture at Left 10 is passed on as
  // 25, while the container gets its own unchanged.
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
  // The release of another button leaves the press open, still waiting for its own.
  if (!control || event->button != pressed_button_)
    return;
  // Cleared before the control is called, so a press started from its handlers is not wiped out
  // afterwards.
  pressed_ = nullptr;
  const bool windowless = control != &container_;
  const int x = Floor(event->x) - (windowless ? control->Left() : 0);
  const int y = Floor(event->y) - (windowless ? control->Top() : 0);
  control->MouseUp(ToMouseButton(event->button), x, y);
  // A click needs the release inside the control and a press that was not a double click. For a
  // control 20 wide, a release at 25 gives MouseUp alone.
  if (click_on_release_ && event->button == GDK_BUTTON_PRIMARY && x >= 0 && y >= 0 &&
      x < control->Width() && y < control->Height()) {
    control->Click();
  }
}

std::unique_ptr<FormPeer> MakeFormPeer(TForm& form) {
  return std::make_unique<GtkFormPeer>(form);
}
// The widget is made and placed at once, so the control's parent and bounds should be set before
// this call; the same holds for the other child controls below.
std::unique_ptr<ControlPeer> MakePanelPeer(TPanel& panel) {
  return std::make_unique<GtkPanelPeer>(panel);
}
std::unique_ptr<ControlPeer> MakeImagePeer(TImage& image) {
  return std::make_unique<GtkImagePeer>(image);
}
std::unique_ptr<ControlPeer> MakeLabelPeer(TLabel& label) {
  return std::make_unique<GtkLabelPeer>(label);
}
std::unique_ptr<ControlPeer> MakeEditPeer(TEdit& edit) {
  return std::make_unique<GtkEditPeer>(edit);
}
std::unique_ptr<ControlPeer> MakeButtonPeer(TButton& button) {
  return std::make_unique<GtkButtonPeer>(button);
}
std::unique_ptr<GraphicPeer> MakeGraphicPeer(TGraphicControl& control) {
  return std::make_unique<GtkGraphicPeer>(control);
}
std::unique_ptr<MenuPeer> MakeMenuPeer(TPopupMenu& menu) {
  return std::make_unique<GtkMenuPeer>(menu);
}
GtkWidget* MenuWidget(const TPopupMenu& menu) {
  // Gives null both for a menu without a peer and for a peer of another class.
  auto* peer = dynamic_cast<GtkMenuPeer*>(menu.Peer());
  return peer ? peer->Widget() : nullptr;
}

}  // namespace tavrel::gtk
