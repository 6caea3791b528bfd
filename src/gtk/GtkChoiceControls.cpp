// The GTK peers of the check box (GtkCheckButton) and the list box (a GtkListBox of labels in a
// scrolled window). Limits: no selection is reported back; lines are only ever added.
#include <string>

#include "gtk/GtkCommon.h"
#include "gtk/GtkPeers.h"

namespace tavrel::gtk {

namespace {

// Inside this unnamed namespace this function is found before the one of the same name in
// GtkCommon.h, so a change made there doesn't reach the two peers below.
std::string FontCss(int height_px) {
  return "font-family: " + std::string(kFontFamilies) +
         "; font-size: " + std::to_string(height_px) + "px;";
}

class GtkCheckBoxPeer final : public ControlPeer {
 public:
  explicit GtkCheckBoxPeer(TCheckBox& check_box)
      : check_box_(check_box),
        widget_(check_box, gtk_check_button_new_with_label(check_box.Caption().c_str()), this) {
    SetWidgetCss(widget_.Widget(), "checkbutton { " + FontCss(check_box.FontHeight) + " }");
    // The state is set before the signal is connected, so building the peer reports no click.
    SyncLook();
    g_signal_connect(widget_.Widget(), "toggled", G_CALLBACK(OnToggled), this);
  }

  void SyncBounds() override { widget_.SyncBounds(); }
  void SyncVisible() override { widget_.SyncVisible(); }
  void SyncText() override {
    gtk_button_set_label(GTK_BUTTON(widget_.Widget()), check_box_.Caption().c_str());
  }
  void SyncLook() override {
    auto* button = GTK_TOGGLE_BUTTON(widget_.Widget());
    // Setting a different state emits "toggled" just as a user's click does; without the block, a
    // change made by the program would come back through OnToggled as CheckedByUser and Click.
    // Handlers are matched by function and data together, so both must stay the same as in the
    // connect call.
    g_signal_handlers_block_by_func(button, reinterpret_cast<gpointer>(OnToggled), this);
    gtk_toggle_button_set_active(button, check_box_.Checked());
    g_signal_handlers_unblock_by_func(button, reinterpret_cast<gpointer>(OnToggled), this);
  }
  void SyncEnabled() override { gtk_widget_set_sensitive(widget_.Widget(), check_box_.Enabled()); }
  void SetFocus() override { gtk_widget_grab_focus(widget_.Widget()); }
  [[nodiscard]] WindowHandle Handle() const override { return ToHandle(widget_.Widget()); }

 private:
  static void OnToggled(GtkToggleButton* button, gpointer data) {
    auto* self = static_cast<GtkCheckBoxPeer*>(data);
    Guarded([&] {
      // The control gets the new state before Click runs. If this call throws, Guarded reports the
      // error and Click is skipped.
      self->check_box_.CheckedByUser(gtk_toggle_button_get_active(button));
      self->check_box_.Click();
    });
  }

  TCheckBox& check_box_;
  PlacedWidget widget_;
};

class GtkListBoxPeer final : public ControlPeer {
 public:
  explicit GtkListBoxPeer(TListBox& list_box)
      : list_box_(list_box), scroller_(list_box, gtk_scrolled_window_new(nullptr, nullptr), this) {
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller_.Widget()), GTK_SHADOW_IN);
    list_ = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(list_), GTK_SELECTION_SINGLE);
    SetWidgetCss(list_, "list { " + FontCss(list_box.FontHeight) + " }");
    // A GtkListBox can't scroll by itself, so the scrolled window puts a viewport round it. The
    // sync methods place and show the scroller alone, which is why the list is shown once here.
    gtk_container_add(GTK_CONTAINER(scroller_.Widget()), list_);
    gtk_widget_show(list_);
    SyncText();
  }

  void SyncBounds() override { scroller_.SyncBounds(); }
  void SyncVisible() override { scroller_.SyncVisible(); }
  void SyncText() override {
    const auto& items = list_box_.Items();
    // Goes on from the first item without a line: with shown_ at 2 and five items, lines are made
    // for items 2, 3 and 4, and shown_ becomes 5. Lines already there are not compared again, so a
    // changed earlier item keeps its old text.
    for (std::size_t i = shown_; i < items.size(); ++i) {
      GtkWidget* line = gtk_label_new(items[i].c_str());
      gtk_label_set_xalign(GTK_LABEL(line), 0.0F);
      SetWidgetCss(line, "label { " + FontCss(list_box_.FontHeight) + " }");
      gtk_widget_show(line);
      gtk_container_add(GTK_CONTAINER(list_), line);
    }
    shown_ = items.size();
  }
  [[nodiscard]] WindowHandle Handle() const override { return ToHandle(list_); }

 private:
  TListBox& list_box_;
  PlacedWidget scroller_;
  GtkWidget* list_ = nullptr;  // owned by the scrolled window
  std::size_t shown_ = 0;
};

}  // namespace

std::unique_ptr<ControlPeer> MakeCheckBoxPeer(TCheckBox& check_box) {
  return std::make_unique<GtkCheckBoxPeer>(check_box);
}
std::unique_ptr<ControlPeer> MakeListBoxPeer(TListBox& list_box) {
  return std::make_unique<GtkListBoxPeer>(list_box);
}

}  // namespace tavrel::gtk
