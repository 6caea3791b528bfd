// The popup menu at a screen point, its items and shortcuts.
#include <map>
#include <string>
#include <vector>

#include "core/Artwork.h"

// Last: it brings Xlib's macros.
#include "harness/Backend.h"

namespace tavrel::gtk {
namespace {

// A form whose picture opens a popup menu is driven with real pointer input, and the menu is then
// examined as GTK widgets, not through the form's own objects. OpenMenuItems gathers those widgets
// by caption, and the test polls it until the menu is up. It then checks the shortcut and the
// position, clicks an item and reads the name that the item's handler left in Clicked.
class MenuForm : public TForm {
 public:
  explicit MenuForm(TApplication& app) : TForm(app, "Form2") {
    SetBounds(100, 100, 200, 200);
    Opener.SetBounds(0, 0, 50, 50);
    Opener.SetPicture(artwork::kEnterCloseDown);
    // The point is far from the form (100 to 300) and from the press at 110,110, so a menu opened
    // at the pointer would fail the position check.
    Opener.OnClick = [this](TControl*) { Menu.Popup(500, 500); };
    Menu.Add(Refresh);
    Menu.Add(Hidden);
    Menu.Add(Exit);
    Refresh.OnClick = [this](TMenuItem* item) { Clicked.push_back(item->Name); };
    Exit.OnClick = [this](TMenuItem* item) { Clicked.push_back(item->Name); };
    Realize();
  }
  void CreateComponentPeers(Toolkit& toolkit) override { Menu.CreatePeers(toolkit); }
  TImage Opener{this, "Opener"};
  TPopupMenu Menu{"PopupMenu1"};
  TMenuItem Refresh{"N1", "刷新", "F5"};
  TMenuItem Hidden{"N4", "hidden", "", false};
  TMenuItem Exit{"N5", "退出"};
  std::vector<std::string> Clicked;
};

// The items of the menu on screen, by caption.
std::map<std::string, GtkWidget*> OpenMenuItems() {
  std::map<std::string, GtkWidget*> items;
  GList* list = gtk_window_list_toplevels();
  for (GList* l = list; l; l = l->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
    // GTK puts an open menu in a top-level window of its own; the form's window and closed menus
    // are passed over here.
    if (!gtk_widget_get_mapped(GTK_WIDGET(l->data)) || !child || !GTK_IS_MENU(child))
      continue;
    GList* children = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* c = children; c; c = c->next) {
      items[gtk_menu_item_get_label(GTK_MENU_ITEM(c->data))] = GTK_WIDGET(c->data);
    }
    // Frees the list only; the widgets stay GTK's, so the map is good only while the menu lives.
    g_list_free(children);
  }
  g_list_free(list);
  return items;
}

TEST_F(Backend, APopupMenuOpensAtTheScreenPointAndReportsTheItemClicked) {
  MenuForm form(*g_application);
  form.Show();
  ASSERT_TRUE(
      RunUntil([&] { return gtk_widget_get_mapped(reinterpret_cast<GtkWidget*>(form.Handle())); }));
  PointerTo(110, 110);
  Button(1, true);
  Button(1, false);
  std::map<std::string, GtkWidget*> items;
  ASSERT_TRUE(RunUntil([&] {
    items = OpenMenuItems();
    // The hidden item counts among the three. The size is tested first because operator[] would
    // add a null widget for a missing caption.
    return items.size() == 3 && gtk_widget_get_mapped(items["退出"]);
  }));
  EXPECT_FALSE(gtk_widget_get_visible(items["hidden"]));
  guint key = 0;
  GdkModifierType mods{};
  gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(items["刷新"]))), &key,
                            &mods);
  EXPECT_EQ(key, static_cast<guint>(GDK_KEY_F5));
  gint x = 0;
  gint y = 0;
  gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(items["刷新"])), &x, &y);
  EXPECT_NEAR(x, 500, 2);
  EXPECT_NEAR(y, 500, 2);
  GtkAllocation exit;
  gtk_widget_get_allocation(items["退出"], &exit);
  gdk_window_get_origin(gtk_widget_get_window(items["退出"]), &x, &y);
  // The allocation is relative to the window the item draws in, so that window's origin is added
  // to reach the item's middle on the screen.
  PointerTo(x + exit.x + exit.width / 2, y + exit.y + exit.height / 2);
  Button(1, true);
  Button(1, false);
  ASSERT_TRUE(RunUntil([&] { return !form.Clicked.empty(); }));
  EXPECT_EQ(form.Clicked, (std::vector<std::string>{"N5"}));
}

}  // namespace
}  // namespace tavrel::gtk
