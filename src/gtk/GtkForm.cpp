// The form's peer: a top-level window whose canvas holds the controls. Implemented: the form's
// own hit-test answers (moving and sizing from its surface, with the cursors), a see-through form
// shaped to its pictures and controls in the screen's pixels at any scale factor (and, for
// compositors, drawn with an alpha channel and an opaque region of that shape only), the window's
// icon at every size the build made, the window's bounds kept apart from the desktop's answers to
// older requests, presses on its surface handed to the windowless controls.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "gtk/GLibHandles.h"
#include "gtk/GtkCanvas.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkCompat.h"
#include "gtk/GtkPeers.h"
#include "gtk/GtkPictures.h"
#include "gtk/GtkToolkit.h"
#include "platform/HeldWindowChanges.h"
#include "platform/MoveOnDrag.h"
#include "platform/WindowShape.h"

namespace tavrel::gtk {

namespace {

GdkWindowEdge EdgeOf(int hit) {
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

[[nodiscard]] bool IsSizingAnswer(int hit) {
  return hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
}

HeldWindowChanges& Held() {
  static HeldWindowChanges held;
  return held;
}
// The longest the windows wait for the game's navigation.
constexpr guint kAwaitMs = 100;
guint g_await_timeout = 0;

void ApplyDueChanges() {
  if (!Held().Waiting())
    g_clear_handle_id(&g_await_timeout, g_source_remove);
  // A handler of a window's map may hold changes of its own: they come in a later list.
  for (const auto& apply : Held().TakeDue())
    Guarded([&] { apply(); });
}

// The state's mask of a pointer button: buttons 1 to 5 have theirs in order from button 1's on.
GdkModifierType ButtonMask(int button) {
  if (button < 1 || button > 5)
    return GdkModifierType{};
  return static_cast<GdkModifierType>(GDK_BUTTON1_MASK << (button - 1));
}

class GtkFormPeer;

// The move a press asked for, and the form it moves, while the pointer has not gone far enough.
MoveOnDrag g_move;
GtkFormPeer* g_move_form = nullptr;

class GtkFormPeer final : public FormPeer, public CanvasOwner {
 public:
  explicit GtkFormPeer(TForm& form) : form_(form), presses_(form) {
    window_ = WidgetPtr(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_decorated(GTK_WINDOW(window_.get()), form.DialogFrame);
    if (form.DialogFrame) {
      gtk_window_set_resizable(GTK_WINDOW(window_.get()), FALSE);
      gtk_window_set_type_hint(GTK_WINDOW(window_.get()), GDK_WINDOW_TYPE_HINT_DIALOG);
    }
    gtk_window_set_role(GTK_WINDOW(window_.get()), form.Name().c_str());
    gtk_window_set_title(GTK_WINDOW(window_.get()), form.Caption().c_str());
    SetIcon();
    if (form.TransparentColor)
      MakeSeeThrough();
    if (form.MinWidth > 0 || form.MinHeight > 0) {
      GdkGeometry hints{};
      hints.min_width = form.MinWidth;
      hints.min_height = form.MinHeight;
      gtk_window_set_geometry_hints(GTK_WINDOW(window_.get()), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    canvas_ = CanvasNew();
    CanvasSetColor(canvas_, CanvasColor());
    gtk_widget_add_events(
        canvas_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    gtk_container_add(GTK_CONTAINER(window_.get()), canvas_);
    gtk_widget_show(canvas_);
    Connect(window_.get(), "delete-event", OnDelete, this);
    Connect(window_.get(), "configure-event", OnConfigure, this);
    if (form.TransparentColor) {
      g_signal_connect_after(window_.get(), "size-allocate", G_CALLBACK(OnAllocated), this);
      Connect(window_.get(), "notify::scale-factor", OnScaleChanged, this);
    }
    Connect(canvas_, "button-press-event", OnPress, this);
    Connect(canvas_, "button-release-event", OnRelease, this);
    Connect(canvas_, "motion-notify-event", OnMotion, this);
    ConnectPainted(canvas_, form_);
    SyncBounds();
    // A form's window exists, hidden, from the form's creation on, as tools expect of it.
    gtk_widget_realize(window_.get());
    // A see-through form draws its own edge: with frame extents of nothing declared, compositors
    // and window managers add no shadow, which would show through the see-through parts (picom's
    // and mutter's rule for windows that draw their own frame).
    if (form.TransparentColor)
      gdk_window_set_shadow_width(gtk_widget_get_window(window_.get()), 0, 0, 0, 0);
  }

  ~GtkFormPeer() override {
    if (g_move_form == this) {
      g_move.Cancel();
      g_move_form = nullptr;
    }
    Held().Forget(window_.get());
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    g_signal_handlers_disconnect_by_data(canvas_, this);
    g_signal_handlers_disconnect_by_data(canvas_, &form_);
  }

  void SyncBounds() override {
    const TRect& bounds = form_.BoundsRect();
    GdkWindow* shown =
        gtk_widget_get_mapped(window_.get()) ? gtk_widget_get_window(window_.get()) : nullptr;
    if (shown && !form_.DialogFrame && bounds.Width > 0 && bounds.Height > 0) {
      // Place and size in one request: a window manager that keeps windows on the screen (GNOME's)
      // would take a move alone at the old size as a move off the screen and refuse it.
      gdk_window_move_resize(shown, bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    } else {
      gtk_window_move(GTK_WINDOW(window_.get()), bounds.Left, bounds.Top);
    }
    if (bounds.Width > 0 && bounds.Height > 0) {
      gtk_window_resize(GTK_WINDOW(window_.get()), bounds.Width, bounds.Height);
      // A window the user cannot size takes its content's size, not the one asked for.
      if (form_.DialogFrame)
        gtk_widget_set_size_request(canvas_, bounds.Width, bounds.Height);
    }
    // Until the window reports these bounds, what it reports is the answer to older requests.
    requested_ = bounds;
    last_report_.reset();
    settle_timeout_ = g_timeout_add(kSettleMs, OnSettled, this);
  }

  GtkFormPeer(const GtkFormPeer&) = delete;
  GtkFormPeer& operator=(const GtkFormPeer&) = delete;

  void SyncVisible() override {
    if (Held().Hold(window_.get(), form_.Visible(), [this] { ApplyVisible(); }))
      return;
    ApplyVisible();
  }

  void ApplyVisible() {
    if (form_.Visible()) {
      shape_idle_.Clear();
      ApplyShape();
      gtk_window_move(GTK_WINDOW(window_.get()), form_.Left(), form_.Top());
      gtk_window_present(GTK_WINDOW(window_.get()));
    } else {
      gtk_widget_hide(window_.get());
    }
  }

  void SyncText() override {
    gtk_window_set_title(GTK_WINDOW(window_.get()), form_.Caption().c_str());
  }
  void SyncLook() override { CanvasSetColor(canvas_, CanvasColor()); }
  void Refresh() override { gtk_widget_queue_draw(window_.get()); }
  void Invalidate() override { gtk_widget_queue_draw(window_.get()); }
  void SetFocus() override { gtk_window_present(GTK_WINDOW(window_.get())); }
  [[nodiscard]] WindowHandle Handle() const override { return ToHandle(window_.get()); }
  [[nodiscard]] GtkWidget* ChildCanvas() const override { return canvas_; }

  void Minimize() override { gtk_window_iconify(GTK_WINDOW(window_.get())); }

  void BeginSystemMove() override {
    const EventPtr current(gtk_get_current_event());
    const GdkEvent* event = current.get();
    if (event && (event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS)) {
      MoveWhenDragged(event->button);
      return;
    }
    gint x = 0;
    gint y = 0;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_.get()));
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    StartMove({1, x, y}, event ? gdk_event_get_time(event) : GDK_CURRENT_TIME);
  }

  // The press moves the window once the pointer, with the button held, has gone far enough.
  void MoveWhenDragged(const GdkEventButton& press) {
    g_move.Pressed({static_cast<int>(press.button), Floor(press.x_root), Floor(press.y_root)});
    g_move_form = this;
  }

  // The pointer has gone far enough for the move of the press. The events of a quick drag may
  // all have been read before this one is handled (GDK merges the moves too): a move handed to
  // the window manager, or to GTK's own stand-in, once the button is up would hold the pointer
  // until the next press. The server tells whether it is still down; if not, the drag is over,
  // and the window goes as far as the pointer went.
  void Dragged(const MoveOnDrag::Press& press, guint32 time) {
    GdkWindow* root = gdk_get_default_root_window();
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_.get()));
    gint x = 0;
    gint y = 0;
    GdkModifierType state{};
    gdk_window_get_device_position(root, gdk_seat_get_pointer(seat), &x, &y, &state);
    if ((state & ButtonMask(press.Button)) != 0) {
      StartMove(press, time);
      return;
    }
    GdkWindow* window = gtk_widget_get_window(window_.get());
    if (!window)
      return;
    gint left = 0;
    gint top = 0;
    gdk_window_get_origin(window, &left, &top);
    gtk_window_move(GTK_WINDOW(window_.get()), left + x - press.X, top + y - press.Y);
  }

  void StartMove(const MoveOnDrag::Press& press, guint32 time) {
    // The move starts from where the window was last asked to go, not from where it still is.
    if (settle_timeout_ && gtk_widget_get_realized(window_.get())) {
      gdk_window_move_resize(gtk_widget_get_window(window_.get()), requested_.Left, requested_.Top,
                             requested_.Width, requested_.Height);
    }
    gtk_window_begin_move_drag(GTK_WINDOW(window_.get()), press.Button, press.X, press.Y, time);
  }

  // The children changed in a way that may change the window's shape.
  void QueueShape() {
    if (!form_.TransparentColor || shape_idle_)
      return;
    shape_idle_ = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkFormPeer*>(data);
          self->shape_idle_.Forget();
          Guarded([&] { self->ApplyShape(); });
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }

 private:
  // Every size the build made of the icon, so each desktop picks the one it shows (a task bar's
  // 16 pixels, a switcher's 256) instead of scaling one.
  void SetIcon() {
    const std::vector<GdkPixbuf*>& sizes = PictureSizes(form_.Icon.Resource);
    if (!sizes.empty()) {
      ListPtr icons;
      for (GdkPixbuf* icon : sizes)
        icons.reset(g_list_append(icons.release(), icon));
      gtk_window_set_icon_list(GTK_WINDOW(window_.get()), icons.get());
    } else if (GdkPixbuf* icon = LoadPicture(form_.Icon.Resource)) {
      gtk_window_set_icon(GTK_WINDOW(window_.get()), icon);
    }
  }

  // A compositor draws what a window's pixels say, whatever its shape (Xwayland passes no shape
  // on): with an alpha channel, the see-through parts are transparent pixels as well as outside
  // the shape, and the window paints no background of its own there.
  void MakeSeeThrough() {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_.get()))) {
      gtk_widget_set_visual(window_.get(), visual);
      has_alpha_ = true;
    }
    // Without a background GTK declares no part of the window opaque, which leaves the opaque
    // region to ApplyShape.
    SetWidgetCss(window_.get(),
                 "window { background-color: transparent; background-image: none; }");
  }

  // The form's colour is its see-through colour: with an alpha channel it is left undrawn.
  [[nodiscard]] std::optional<TColor> CanvasColor() const {
    if (form_.TransparentColor && has_alpha_)
      return std::nullopt;
    return form_.Color();
  }

  // A see-through form is shaped to its pictures' opaque pixels and its other controls, so the
  // rest of it neither shows nor takes the mouse, with or without a compositor. The shape is
  // taken in the screen's pixels from the pictures as drawn at its scale factor, so no pixel of
  // a picture's edge is cut off or shows the window behind it.
  void ApplyShape() {
    if (!form_.TransparentColor)
      return;
    const int scale = gtk_widget_get_scale_factor(window_.get());
    std::vector<cairo_rectangle_int_t> rects;
    for (const TRect& r : FormShape(form_, scale, ScreenPictureShapes()))
      rects.push_back({r.Left, r.Top, r.Width, r.Height});
    opaque_.reset(cairo_region_create_rectangles(rects.data(), static_cast<int>(rects.size())));
    SetWindowShape(window_.get(), opaque_.get());
    SetOpaqueRegion(window_.get(), opaque_.get());
  }

  // GTK declares the opaque region anew as the window is laid out; the shape's stays.
  static void OnAllocated(GtkWidget*, GdkRectangle*, gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    if (self->opaque_)
      SetOpaqueRegion(self->window_.get(), self->opaque_.get());
  }

  static void OnScaleChanged(GtkWidget*, GParamSpec*, gpointer data) {
    static_cast<GtkFormPeer*>(data)->QueueShape();
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    Guarded([&] { self->form_.CloseRequested(); });
    return TRUE;
  }

  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    Guarded([&] {
      const TRect now{event->x, event->y, event->width, event->height};
      if (self->settle_timeout_) {
        if (now != self->requested_) {
          self->last_report_ = now;
          return;
        }
        self->settle_timeout_.Clear();
      }
      if (now != self->form_.BoundsRect())
        self->form_.BoundsChangedByUser(now);
    });
    return FALSE;
  }

  // The window never reported the bounds asked for: it is where it reported itself last.
  static gboolean OnSettled(gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    self->settle_timeout_.Forget();
    Guarded([&] {
      if (self->last_report_ && *self->last_report_ != self->form_.BoundsRect())
        self->form_.BoundsChangedByUser(*self->last_report_);
    });
    return G_SOURCE_REMOVE;
  }

  // A compositor may move the window's frame without a word to the window (Weston places an X
  // window's frame after the window's last configure), which would leave the form's place, and
  // with it its edges' hit test and its menus, where the window is no longer: the pointer's
  // events ask the server where the window is first. While a request of ours settles, the server
  // may still show the window where an older request put it; a window already at the size the
  // form asked for is past that (a desktop that places windows itself never grants the place,
  // and the player acts on the window where it shows).
  void RefreshPlace() {
    if (!gtk_widget_get_mapped(window_.get()))
      return;
    GdkWindow* window = gtk_widget_get_window(window_.get());
    const TRect& bounds = form_.BoundsRect();
    if (settle_timeout_ && (gdk_window_get_width(window) != bounds.Width ||
                            gdk_window_get_height(window) != bounds.Height))
      return;
    int left = 0;
    int top = 0;
    gdk_window_get_origin(window, &left, &top);
    if (left != bounds.Left || top != bounds.Top)
      form_.BoundsChangedByUser({left, top, bounds.Width, bounds.Height});
  }

  // Whether a pointer event puts the window elsewhere than the form's place. Worked out from the
  // event's own coordinates, since asking the server on every move of the pointer would make each
  // one wait for it.
  [[nodiscard]] bool EventShowsAnotherPlace(GdkWindow* event_window, gdouble x, gdouble y,
                                            gdouble x_root, gdouble y_root) const {
    GdkWindow* toplevel = gtk_widget_get_window(window_.get());
    gdouble left = x_root - x;
    gdouble top = y_root - y;
    GdkWindow* window = event_window;
    for (; window && window != toplevel; window = gdk_window_get_parent(window)) {
      int dx = 0;
      int dy = 0;
      gdk_window_get_position(window, &dx, &dy);
      left -= dx;
      top -= dy;
    }
    const TRect& bounds = form_.BoundsRect();
    return window != toplevel || std::lround(left) != bounds.Left || std::lround(top) != bounds.Top;
  }

  static gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    Guarded([&] {
      self->RefreshPlace();
      const int hit = self->form_.HitTest(Floor(event->x_root), Floor(event->y_root));
      if (hit == HTNOWHERE) {
        ForwardPress(self->presses_, event);
        return;
      }
      if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY ||
          EndsDoubleClick(event))
        return;
      if (hit == HTCAPTION) {
        self->MoveWhenDragged(*event);
      } else if (IsSizingAnswer(hit)) {
        gtk_window_begin_resize_drag(GTK_WINDOW(self->window_.get()), EdgeOf(hit),
                                     static_cast<gint>(event->button), Floor(event->x_root),
                                     Floor(event->y_root), event->time);
      }
    });
    return TRUE;
  }

  static gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    Guarded([&] { ForwardRelease(self->presses_, event); });
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
    auto* self = static_cast<GtkFormPeer*>(data);
    Guarded([&] {
      if (event->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK))
        return;
      if (self->EventShowsAnotherPlace(event->window, event->x, event->y, event->x_root,
                                       event->y_root))
        self->RefreshPlace();
      const char* name =
          CursorNameOf(self->form_.HitTest(Floor(event->x_root), Floor(event->y_root)));
      if (name == self->cursor_name_)
        return;
      self->cursor_name_ = name;
      GdkWindow* window = gtk_widget_get_window(widget);
      const ObjectPtr<GdkCursor> cursor(
          name ? gdk_cursor_new_from_name(gdk_window_get_display(window), name) : nullptr);
      gdk_window_set_cursor(window, cursor.get());
    });
    return FALSE;
  }

  static constexpr guint kSettleMs = 500;

  TForm& form_;
  WidgetPtr window_;
  GtkWidget* canvas_ = nullptr;
  SourceId shape_idle_;
  bool has_alpha_ = false;  // drawn with an alpha channel
  RegionPtr opaque_;        // the see-through form's shape, in the screen's pixels
  TRect requested_;
  std::optional<TRect> last_report_;
  SourceId settle_timeout_;
  const char* cursor_name_ = nullptr;
  WindowlessDispatch presses_;
};

}  // namespace

void FollowPointerForMove(const GdkEvent* event) {
  if (!g_move.Waiting() || !g_move_form)
    return;
  switch (event->type) {
    case GDK_MOTION_NOTIFY: {
      gint threshold = 8;
      g_object_get(gtk_settings_get_default(), "gtk-dnd-drag-threshold", &threshold, nullptr);
      const bool held =
          (event->motion.state & static_cast<guint>(ButtonMask(g_move.Button()))) != 0;
      if (const auto press = g_move.Moved(Floor(event->motion.x_root), Floor(event->motion.y_root),
                                          held, threshold))
        g_move_form->Dragged(*press, event->motion.time);
      break;
    }
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_GRAB_BROKEN:
      g_move.Cancel();
      break;
    default:
      break;
  }
}

void ChildShapeChanged(TControl& control) {
  TForm* form = control.OwnerForm();
  if (!form || form == &control || control.Parent() != form)
    return;
  if (auto* peer = dynamic_cast<GtkFormPeer*>(form->Peer()))
    peer->QueueShape();
}

bool WindowChangesAreHeld() {
  return Held().Holding();
}

WindowChangesHeld::WindowChangesHeld() {
  Held().BeginHold();
}

WindowChangesHeld::~WindowChangesHeld() {
  Held().EndHold();
  ApplyDueChanges();
}

void AwaitNavigationBeforeWindowChanges(const void* navigation) {
  if (!Held().Await(navigation))
    return;
  g_await_timeout = g_timeout_add(
      kAwaitMs,
      [](gpointer) -> gboolean {
        g_await_timeout = 0;
        Held().StopWaiting();
        ApplyDueChanges();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void NavigationSettled(const void* navigation) {
  Held().Settled(navigation);
  ApplyDueChanges();
}

bool ShownOrDue(GtkWidget* window) {
  return Held().HeldState(window).value_or(gtk_widget_get_visible(window));
}

std::unique_ptr<FormPeer> MakeFormPeer(TForm& form) {
  return std::make_unique<GtkFormPeer>(form);
}

}  // namespace tavrel::gtk
