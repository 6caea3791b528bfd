// The error display and the cache-cleaning dialog, driven as a player would.
#include <string>
#include <utility>

#include "core/CleanCache.h"
#include "core/GameForm.h"

// Last: it brings Xlib's macros.
#include "harness/Backend.h"

namespace tavrel::gtk {
namespace {

// ShowException does not come back until the dialog is answered, so the timer must be queued
// before the call; queued after it, the test would wait for ever.
TEST_F(Backend, TheErrorDisplayIsAModalDialogWithTheMessage) {
  struct Seen {
    std::string Text;
    bool Modal = false;
    bool Answered = false;
  } seen;
  // The dialog runs its own loop; this answers it from inside.
  const guint watch = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* state = static_cast<Seen*>(data);
        GList* list = gtk_window_list_toplevels();
        // A dialog that exists but is not yet mapped is passed over, and the next tick, 20 ms
        // later, looks again. The Answered test stops the walk once a response has been sent.
        for (GList* l = list; l && !state->Answered; l = l->next) {
          if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            continue;
          gchar* text = nullptr;
          // g_object_get hands out a new copy of the string, which is why it is freed after being
          // stored.
          g_object_get(l->data, "text", &text, nullptr);
          state->Text = text ? text : "";
          g_free(text);
          // Text and modality are read before the response, as answering can end the dialog and
          // with it the widget.
          state->Modal = gtk_window_get_modal(GTK_WINDOW(l->data));
          state->Answered = true;
          gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
        }
        g_list_free(list);
        return state->Answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      &seen);
  g_toolkit->ShowException("Something failed");
  // An answered timer has removed itself, and removing it twice makes GLib complain. One that
  // never answered must go here, because it points at seen on this stack frame.
  if (!seen.Answered)
    g_source_remove(watch);
  EXPECT_TRUE(seen.Answered);
  EXPECT_EQ(seen.Text, "Something failed");
  EXPECT_TRUE(seen.Modal);
}

// The centre of a widget on the screen.
std::pair<int, int> ScreenCentre(GtkWidget* widget) {
  // The widget's middle is taken to its toplevel's coordinates, then shifted by that window's
  // place on the screen. A 100 by 20 widget at 30,40 in a window at 200,100 gives 50,10, then
  // 80,50, then 280,150. The toplevel must be realized, as its GdkWindow is asked for the origin.
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  int x = 0;
  int y = 0;
  gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), allocation.width / 2,
                                   allocation.height / 2, &x, &y);
  int left = 0;
  int top = 0;
  gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(widget)), &left, &top);
  return {left + x, top + y};
}

// The button events carry no position and act where the pointer is, so the move comes first and
// gets 50 ms for the toolkit to see it.
void ClickAt(std::pair<int, int> point) {
  PointerTo(point.first, point.second);
  Settle(50);
  Button(1, true);
  Button(1, false);
}

// No command of the program shows the dialog; shown here, it is driven as a player would.
TEST_F(Backend, TheCacheDialogShowsItsFrameAndCleansOnlyForYes) {
  TForm2 game(*g_application);
  Form2 = &game;
  TForm3 dialog(*g_application);
  auto* window = GTK_WINDOW(ToWidget(dialog.Handle()));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));
  EXPECT_TRUE(gtk_window_get_decorated(window));
  EXPECT_FALSE(gtk_window_get_resizable(window));
  EXPECT_STREQ(gtk_window_get_title(window), "清理缓存");

  dialog.Show();
  GtkWidget* edit = ToWidget(dialog.Edit1.Handle());
  GtkWidget* button = ToWidget(dialog.Button1.Handle());
  GtkWidget* check = ToWidget(dialog.CheckBox1.Handle());
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(edit); })) << "the dialog does not show";
  // No window manager runs here: the test gives the shown dialog the keyboard, as one would,
  // once the server has it on the screen.
  ASSERT_TRUE(RunUntil([&] {
    GdkDisplay* display = gdk_display_get_default();
    // The X server answers a focus request for a window that is not yet viewable with an error,
    // which would by default end the program. The trap swallows it and RunUntil asks again until
    // the window is active.
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(XDisplay(), GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window))),
                   RevertToParent, CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(display);
    return gtk_window_is_active(window);
  })) << "the dialog does not take the keyboard";
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  EXPECT_EQ(width, 330);
  EXPECT_EQ(height, 337);
  EXPECT_FALSE(gtk_widget_get_sensitive(button));
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)));
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(ToWidget(dialog.CheckBox2.Handle()))));

  ClickAt(ScreenCentre(edit));
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_has_focus(edit); }))
      << "the field takes no focus; clicked at " << ScreenCentre(edit).first << ","
      << ScreenCentre(edit).second;
  // XTest sends keys, not characters: Y and y share one key, so the capital needs Shift held
  // around it, released again before the e.
  for (const KeySym key : {KeySym{XK_Y}, KeySym{XK_e}}) {
    if (key == XK_Y)
      Key(XK_Shift_L, true);
    Key(key, true);
    Key(key, false);
    if (key == XK_Y)
      Key(XK_Shift_L, false);
  }
  // Waiting for the text first makes the next check meaningful: the button has had "Ye" to judge
  // and still stays disabled.
  ASSERT_TRUE(RunUntil([&] { return dialog.Edit1.Text() == "Ye"; })) << dialog.Edit1.Text();
  EXPECT_FALSE(gtk_widget_get_sensitive(button));
  // Sent without Shift, this key types a small s and completes "Yes".
  Key(XK_S, true);
  Key(XK_S, false);
  EXPECT_TRUE(RunUntil([&] { return gtk_widget_get_sensitive(button); }))
      << "the button stays disabled for " << dialog.Edit1.Text();

  // With the browser's box unchecked nothing is removed and nothing is listed.
  ClickAt(ScreenCentre(button));
  // Nothing happening cannot be waited for, so a fixed time is given for a wrong line to turn up.
  Settle(300);
  EXPECT_TRUE(dialog.ListBox1.Items().empty());

  ClickAt({ScreenCentre(check).first - 130, ScreenCentre(check).second});
  ASSERT_TRUE(RunUntil([&] { return dialog.CheckBox1.Checked(); })) << "the box does not check";
  ClickAt(ScreenCentre(button));
  // Exactly one line also shows that the earlier click, with the box unchecked, added none late.
  ASSERT_TRUE(RunUntil([&] { return dialog.ListBox1.Items().size() == 1; }))
      << "no line after the cleaning";
  EXPECT_EQ(dialog.ListBox1.Items().front(), "浏览器缓存清理成功！");
  // Items is the program's own list; the rows are what GTK really shows, so both are compared. The
  // caller owns the returned list but not the widgets in it.
  GList* rows = gtk_container_get_children(GTK_CONTAINER(ToWidget(dialog.ListBox1.Handle())));
  ASSERT_EQ(g_list_length(rows), 1u) << "the list shows no line";
  GtkWidget* line = gtk_bin_get_child(GTK_BIN(rows->data));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(line)), "浏览器缓存清理成功！");
  g_list_free(rows);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window))) << "the dialog closed itself";
  EXPECT_EQ(dialog.Edit1.Text(), "Yes");
  dialog.Hide();
  // The global is cleared before game, a local, is destroyed on return.
  Form2 = nullptr;
}

}  // namespace
}  // namespace tavrel::gtk
