// The peers of the plain controls: panel (a canvas of its own), picture and label (drawn on the
// parent, without a window: presses reach them through the parent), edit box and push button
// (the toolkit's own widgets, in the designed fonts and sizes).
#include <string>

#include "gtk/GtkCanvas.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkPeers.h"
#include "gtk/GtkPictures.h"
#include "gtk/GtkToolkit.h"

namespace tavrel::gtk {

namespace {

// --- Panel --------------------------------------------------------------------------------------

class GtkPanelPeer final : public ControlPeer, public CanvasOwner {
 public:
  // One canvas serves two ends: it is the widget placed for the panel itself, and what ChildCanvas
  // hands out for the controls inside it.
  explicit GtkPanelPeer(TPanel& panel)
      : panel_(panel), canvas_(panel, CanvasNew(), this), presses_(panel) {
    GtkWidget* canvas = canvas_.Widget();
    CanvasSetColor(canvas, panel.Color());
    // The moves of the pointer with a button held, too: a press on the panel may move the window
    // once the pointer has gone far enough.
    gtk_widget_add_events(canvas,
                          GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON_MOTION_MASK);
    // The handlers cast the data pointer straight back to GtkPanelPeer, so it must be passed as
    // exactly that type: the class has two bases, and a pointer to one of them need not be the
    // same address.
    Connect(canvas, "button-press-event", OnPress, this);
    Connect(canvas, "button-release-event", OnRelease, this);
    ConnectPainted(canvas, panel_);
  }

  // The paint handlers were connected with the panel as their data, not the peer, so they are
  // found by the panel's address. Handlers connected with this are not matched here.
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
  // TRUE ends the event at the panel. With FALSE GTK would offer it to the widgets around the
  // panel too, and the form's own press handler could start a move or a resize from it.
  static gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkPanelPeer*>(data);
    Guarded([&] { ForwardPress(self->presses_, event); });
    return TRUE;
  }

  static gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkPanelPeer*>(data);
    Guarded([&] { ForwardRelease(self->presses_, event); });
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
  // A new picture can change the outline of a see-through form. ChildShapeChanged passes over
  // images that are not placed directly on the form, and the form works the shape out later, in an
  // idle call.
  void SyncLook() override {
    gtk_widget_queue_draw(area_.Widget());
    ChildShapeChanged(image_);
  }
  void Refresh() override { gtk_widget_queue_draw(area_.Widget()); }
  void Invalidate() override { gtk_widget_queue_draw(area_.Widget()); }

 private:
  // Static because it runs in the constructor's initializer list, before area_ exists.
  static GtkWidget* MakeArea() {
    GtkWidget* area = gtk_drawing_area_new();
    // Has to be set before the area is realized, since that is when a widget gets its window.
    gtk_widget_set_has_window(area, FALSE);
    return area;
  }

  // Works with two forms of the same picture: the surface, chosen for the screen's scale factor,
  // is what gets painted, and the designed pixbuf only gives the size that stretching is reckoned
  // from.
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkImagePeer*>(data);
    Guarded([&] {
      const TBitmap& picture = self->image_.Picture();
      cairo_surface_t* surface =
          PictureSurface(picture.Resource, gtk_widget_get_scale_factor(widget));
      GdkPixbuf* designed = LoadPicture(picture.Resource);
      // Leaves only the lambda: the handler still returns FALSE, and the area stays empty.
      if (!surface || !designed)
        return;
      const int width = gdk_pixbuf_get_width(designed);
      const int height = gdk_pixbuf_get_height(designed);
      cairo_save(cr);
      cairo_set_source_surface(cr, surface, 0, 0);
      // All four sizes must be above zero: a zero control size would divide by zero, and a zero
      // picture size would give a matrix cairo cannot invert.
      if (self->image_.Stretch && width > 0 && height > 0 && self->image_.Width() > 0 &&
          self->image_.Height() > 0) {
        cairo_matrix_t stretch;
        // A pattern's matrix leads from the control's coordinates to the picture's, so the factor
        // is picture size over control size. A picture 100 wide in a control 200 wide gives 0.5:
        // the point at x 150 takes its colour from x 75 of the picture.
        cairo_matrix_init_scale(&stretch, static_cast<double>(width) / self->image_.Width(),
                                static_cast<double>(height) / self->image_.Height());
        cairo_pattern_set_matrix(cairo_get_source(cr), &stretch);
        // Stretched pixels at the picture's edges take the edge's colour, not a fade to nothing.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        // With its edges extended the pattern has no end, so the paint below would cover
        // everything the context allows; the clip holds it to the control's rectangle.
        cairo_rectangle(cr, 0, 0, self->image_.Width(), self->image_.Height());
        cairo_clip(cr);
      }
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
    // GTK centres a label's text by default; zero on both axes puts it in the top left corner.
    gtk_label_set_xalign(GTK_LABEL(widget), 0.0F);
    gtk_label_set_yalign(GTK_LABEL(widget), 0.0F);
    if (label.WordWrap) {
      gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
      // Breaks between words where it can, and inside a word only when that word alone is wider
      // than the label.
      gtk_label_set_line_wrap_mode(GTK_LABEL(widget), PANGO_WRAP_WORD_CHAR);
    } else {
      gtk_label_set_single_line_mode(GTK_LABEL(widget), TRUE);
      CanvasSetGrowToNaturalWidth(widget, true);
    }
    // Needs widget_ to exist already, which the initializer list has seen to.
    SyncLook();
  }

  void SyncBounds() override { widget_.SyncBounds(); }
  void SyncVisible() override { widget_.SyncVisible(); }
  void SyncText() override {
    // Sets plain text, as gtk_label_new does, so a caption holding an ampersand, an angle bracket
    // or an underscore shows as written.
    gtk_label_set_text(GTK_LABEL(widget_.Widget()), label_.Caption().c_str());
  }
  void SyncLook() override {
    std::string css = "label { color: " + CssColor(label_.FontColor) + "; " +
                      FontCss(label_.FontHeight) + " padding: 0; margin: 0; ";
    // A transparent label gets no background rule, so what its parent has drawn stays visible
    // behind the text.
    if (!label_.Transparent)
      css += "background-color: " + CssColor(label_.Color()) + "; ";
    // The closing brace is added only here; any further property has to join css before this line.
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

// Text travels both ways: SyncText carries the caption into the entry, and OnChanged carries what
// the user types back to the TEdit. SyncText blocks OnChanged while it writes, which keeps the two
// from feeding each other.
class GtkEditPeer final : public ControlPeer {
 public:
  explicit GtkEditPeer(TEdit& edit) : edit_(edit), entry_(edit, gtk_entry_new(), this) {
    GtkWidget* entry = entry_.Widget();
    // The selector is the CSS node name GTK gives the widget; under another name the rule would
    // match nothing.
    SetWidgetCss(entry, "entry { " + std::string(kCompactCss) + " padding-left: 2px; " +
                            "padding-right: 2px; " + FontCss(edit.FontHeight) + " }");
    // Runs before "changed" is connected; blocking a handler that is not there yet does nothing.
    SyncText();
    Connect(entry, "changed", OnChanged, this);
    Connect(entry, "focus-in-event", OnFocusIn, this);
  }

  void SyncBounds() override { entry_.SyncBounds(); }
  void SyncVisible() override { entry_.SyncVisible(); }
  void SyncText() override {
    GtkEntry* entry = GTK_ENTRY(entry_.Widget());
    // Replacing the text would disturb the cursor and the selection, so an entry that already
    // shows the caption, as it may after the user's own typing, is left alone.
    if (edit_.Caption() == gtk_entry_get_text(entry))
      return;
    // gtk_entry_set_text emits "changed" just as typing does; unblocked, a caption set by the
    // program would be reported as the user's edit.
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
    // FALSE lets the entry's own focus handling run after this; TRUE would stop it, and with it
    // the text cursor.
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
    // The button's state at creation is applied here; SyncEnabled carries over later changes.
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
  // GTK emits "clicked" for the mouse and for the keyboard alike, so both end in the same Click.
  // An insensitive button gets neither.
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

}  // namespace

// The peer classes are local to this file, so these functions are the way to get one. The caller
// owns the peer, and since each peer keeps a reference to its control, the control must outlive
// it.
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

}  // namespace tavrel::gtk
