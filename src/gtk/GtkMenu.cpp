// The popup menu's peer: a GtkMenu whose items follow the menu's captions, shortcuts (shown only)
// and visibility, opened at a screen point.
#include <vector>

#include "gtk/GLibHandles.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkCompat.h"
#include "gtk/GtkPeers.h"

namespace tavrel::gtk {

namespace {

// Widgets and menu entries are matched by position: widget i stands for entry i and carries i with
// it, so a click is reported by number and not by caption.
class GtkMenuPeer final : public MenuPeer {
 public:
  explicit GtkMenuPeer(TPopupMenu& menu) : menu_(menu) {
    menu_widget_ = WidgetPtr(gtk_menu_new());
    SyncItems();
  }

  // Someone else may still hold a reference to the menu, so the handlers that point at this object
  // are cut before menu_widget_ lets go of it.
  ~GtkMenuPeer() override {
    for (GtkWidget* item : items_)
      g_signal_handlers_disconnect_by_data(item, this);
  }

  GtkMenuPeer(const GtkMenuPeer&) = delete;
  GtkMenuPeer& operator=(const GtkMenuPeer&) = delete;

  void SyncItems() override {
    const auto& items = menu_.Items();
    // The list only grows. After a fall from 5 entries to 3, widgets 3 and 4 are hidden below, and
    // a fourth entry added later takes widget 3 back.
    while (items_.size() < items.size()) {
      GtkWidget* item = gtk_menu_item_new_with_label("");
      // Index 0 is stored as a null pointer and reads back as 0.
      g_object_set_data(G_OBJECT(item), "tavrel-index", GSIZE_TO_POINTER(items_.size()));
      Connect(item, "activate", OnActivate, this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_widget_.get()), item);
      items_.push_back(item);
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
      GtkWidget* item = items_[i];
      if (i >= items.size()) {
        gtk_widget_hide(item);
        continue;
      }
      gtk_menu_item_set_label(GTK_MENU_ITEM(item), items[i]->Caption.c_str());
      // An entry without a shortcut leaves key at 0, which clears the accelerator shown before.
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

  [[nodiscard]] GtkWidget* Widget() const { return menu_widget_.get(); }

  void Popup(int screen_x, int screen_y) override {
    const GdkRectangle point{screen_x, screen_y, 1, 1};
    PopupMenuAtScreenArea(GTK_MENU(menu_widget_.get()), point, GDK_GRAVITY_NORTH_WEST);
  }

 private:
  static void OnActivate(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<GtkMenuPeer*>(data);
    const auto index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), "tavrel-index"));
    Guarded([&] { self->menu_.ItemClicked(index); });
  }

  TPopupMenu& menu_;
  WidgetPtr menu_widget_;
  std::vector<GtkWidget*> items_;
};

}  // namespace

std::unique_ptr<MenuPeer> MakeMenuPeer(TPopupMenu& menu) {
  return std::make_unique<GtkMenuPeer>(menu);
}
GtkWidget* MenuWidget(const TPopupMenu& menu) {
  // A menu with no peer yet gives null, since dynamic_cast passes null through.
  auto* peer = dynamic_cast<GtkMenuPeer*>(menu.Peer());
  return peer ? peer->Widget() : nullptr;
}

}  // namespace tavrel::gtk
