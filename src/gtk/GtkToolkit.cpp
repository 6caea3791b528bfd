#include "gtk/GtkToolkit.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gtk/GLibHandles.h"
#include "gtk/GtkBrowser.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkPeers.h"

namespace tavrel::gtk {

namespace {

// The modifier state of the event the filter is looking at.
std::optional<GdkModifierType> g_filtered_state;

// Every keysym the key carries, on each group and level of the keyboard map.
std::vector<std::uint32_t> KeysymsOnKey(guint16 keycode) {
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  GdkKeymapKey* keys = nullptr;
  guint* keyvals = nullptr;
  gint count = 0;
  if (!gdk_keymap_get_entries_for_keycode(keymap, keycode, &keys, &keyvals, &count))
    return {};
  // Both arrays are the caller's to free; the holders keep them until the returned vector has
  // copied the keysyms.
  const GMemory<GdkKeymapKey> keys_held(keys);
  const GMemory<guint> keyvals_held(keyvals);
  return {keyvals, keyvals + count};
}

WindowHandle TargetOf(const GdkEvent* event) {
  GdkWindow* window = event->any.window;
  if (!window)
    return 0;
  gpointer widget = nullptr;
  gdk_window_get_user_data(window, &widget);
  if (!widget)
    return 0;
  // Keys go to the toplevel's window in GTK; the message names the widget that has the focus.
  if ((event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) && GTK_IS_WINDOW(widget)) {
    // Without a focus widget the message names the toplevel itself.
    if (GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget)))
      return ToHandle(focus);
  }
  return ToHandle(static_cast<GtkWidget*>(widget));
}

[[nodiscard]] GdkModifierType StateOf(const GdkEvent* event) {
  GdkModifierType state{};
  gdk_event_get_state(event, &state);
  // The event of a modifier key carries the state before it; the message sees the key's own.
  if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
    const int key = VirtualKeyOfKeysym(event->key.keyval);
    GdkModifierType own{};
    if (key == VK_CONTROL)
      own = GDK_CONTROL_MASK;
    if (key == VK_SHIFT)
      own = GDK_SHIFT_MASK;
    if (key == VK_MENU)
      own = GDK_MOD1_MASK;
    // Pressing Control alone arrives with state 0 and becomes GDK_CONTROL_MASK; its release
    // arrives with the bit set and loses it. For other keys own is 0, so the state passes
    // unchanged.
    state =
        static_cast<GdkModifierType>(event->type == GDK_KEY_PRESS ? (state | own) : (state & ~own));
  }
  return state;
}

// Borrowed from GDK and meaningful only while HandleEvent is on the stack; null when the event
// being handled does not complete a double click.
const GdkEvent* g_double_click_press = nullptr;

}  // namespace

void GtkToolkit::HandleEvent(GdkEvent* event, gpointer data) {
  auto* self = static_cast<GtkToolkit*>(data);
  FollowPointerForMove(event);
  const GdkEvent* outer_press = g_double_click_press;
  g_double_click_press =
      event->type == GDK_BUTTON_PRESS && self->CountPress(event->button) ? event : nullptr;
  bool drop = false;
  if (auto msg = TranslateEvent(event)) {
    g_filtered_state = StateOf(event);
    Guarded([&] { drop = self->application_->FilterMessage(*msg); });
    g_filtered_state.reset();
  }
  if (!drop)
    gtk_main_do_event(event);
  g_double_click_press = outer_press;
}

// Whether the press is the second of a double click, as GDK will count it: known before the
// double click itself is dispatched (crossing events may be queued between the two).
bool GtkToolkit::CountPress(const GdkEventButton& press) {
  // 400 ms and 5 pixels stand until the desktop's settings overwrite them.
  gint time = 400;
  gint distance = 5;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &time,
               "gtk-double-click-distance", &distance, nullptr);
  // The window's address serves only to tell windows apart. A negative time is raised to 0 first,
  // because as an unsigned number -1 would be an enormous interval.
  return clicks_.Count(
      {press.time, reinterpret_cast<std::uintptr_t>(press.window), press.button, press.x, press.y},
      static_cast<unsigned>(std::max(time, 0)), distance);
}

namespace {

// Takes over once the main loop has ended, so later events no longer reach the application through
// HandleEvent.
void DispatchUnfiltered(GdkEvent* event, gpointer) {
  gtk_main_do_event(event);
}

}  // namespace

int VirtualKeyOf(const GdkEventKey* key) {
  return VirtualKeyOfKey(key->keyval, KeysymsOnKey(key->hardware_keycode), key->hardware_keycode);
}

std::optional<TMsg> TranslateEvent(const GdkEvent* event) {
  TMsg msg;
  switch (event->type) {
    case GDK_KEY_PRESS:
      msg.message = WM_KEYDOWN;
      msg.wParam = static_cast<std::uintptr_t>(VirtualKeyOf(&event->key));
      // The low bits hold a repeat count of one; auto-repeat arrives as further key presses, each
      // with its own message.
      msg.lParam = 1;
      break;
    case GDK_KEY_RELEASE:
      msg.message = WM_KEYUP;
      msg.wParam = static_cast<std::uintptr_t>(VirtualKeyOf(&event->key));
      // Bit 30 says the key was down before, as a Windows WM_KEYUP does.
      msg.lParam = 1 | (std::intptr_t{1} << 30) | kKeyTransitionBit;
      break;
    case GDK_BUTTON_PRESS:
      if (event->button.button == GDK_BUTTON_PRIMARY) {
        msg.message = WM_LBUTTONDOWN;
      } else if (event->button.button == GDK_BUTTON_SECONDARY) {
        msg.message = WM_RBUTTONDOWN;
      } else {
        return std::nullopt;
      }
      msg.lParam = PointParam(event->button.x_root, event->button.y_root);
      break;
    case GDK_2BUTTON_PRESS:
      // A double right click reaches the filter as two WM_RBUTTONDOWN messages and then this one.
      // A double left click gives only its two WM_LBUTTONDOWN messages.
      if (event->button.button != GDK_BUTTON_SECONDARY)
        return std::nullopt;
      msg.message = WM_RBUTTONDBLCLK;
      msg.lParam = PointParam(event->button.x_root, event->button.y_root);
      break;
    case GDK_3BUTTON_PRESS:
      // A third quick press is a press again; the toolkit would hand it on as one of its own.
      if (event->button.button != GDK_BUTTON_SECONDARY)
        return std::nullopt;
      msg.message = WM_RBUTTONDOWN;
      msg.lParam = PointParam(event->button.x_root, event->button.y_root);
      break;
    default:
      // Releases, motion and crossings, among others, have no record, so HandleEvent passes them
      // to GTK unfiltered.
      return std::nullopt;
  }
  msg.hwnd = TargetOf(event);
  return msg;
}

bool EndsDoubleClick(const GdkEventButton* press) {
  // Compares addresses, not contents: a copy of the event does not match.
  return g_double_click_press && &g_double_click_press->button == press;
}

// Two quick clicks give Press, SecondOfDouble and DoubleClick in that order.
void ForwardPress(WindowlessDispatch& dispatch, const GdkEventButton* event) {
  PressKind kind = PressKind::Press;
  if (event->type == GDK_2BUTTON_PRESS) {
    kind = PressKind::DoubleClick;
  } else if (event->type != GDK_BUTTON_PRESS) {
    // A triple press adds nothing, as GDK sends an ordinary press ahead of it.
    return;
  } else if (EndsDoubleClick(event)) {
    kind = PressKind::SecondOfDouble;
  }
  dispatch.Press(event->button, Floor(event->x), Floor(event->y), kind);
}

void ForwardRelease(WindowlessDispatch& dispatch, const GdkEventButton* event) {
  dispatch.Release(event->button, Floor(event->x), Floor(event->y));
}

bool KeyDown(int virtual_key) {
  GdkModifierType state{};
  if (g_filtered_state) {
    // The event's state may differ from the keyboard's by now: a Control released while the event
    // sat in the queue still counts as down.
    state = *g_filtered_state;
  } else {
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    state = static_cast<GdkModifierType>(gdk_keymap_get_modifier_state(keymap));
  }
  switch (virtual_key) {
    case VK_CONTROL:
      return (state & GDK_CONTROL_MASK) != 0;
    case VK_SHIFT:
      return (state & GDK_SHIFT_MASK) != 0;
    case VK_MENU:
      return (state & GDK_MOD1_MASK) != 0;
    default:
      // Keys other than these three read as up even while held.
      return false;
  }
}

bool FilterBackendMessage(TApplication& application, TMsg& msg) noexcept {
  bool handled = false;
  GdkModifierType state{};
  // The message has no GDK event of its own, so the state comes from the event GTK is dispatching,
  // or from the keyboard when there is none.
  if (!gtk_get_current_event_state(&state)) {
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    state = static_cast<GdkModifierType>(gdk_keymap_get_modifier_state(keymap));
  }
  const auto outer = g_filtered_state;
  g_filtered_state = state;
  Guarded([&] { handled = application.FilterMessage(msg); });
  g_filtered_state = outer;
  return handled;
}

void ShowErrorDialog(const std::string& message) noexcept {
  // The "%s" keeps percent signs in the message from being read as format directives.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", message.c_str());
  if (const gchar* name = g_get_application_name())
    gtk_window_set_title(GTK_WINDOW(dialog), name);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

GtkToolkit::~GtkToolkit() = default;

// This and the Create methods after it hand over to the matching Make function; the caller owns
// the peer and the toolkit keeps no record of it.
std::unique_ptr<FormPeer> GtkToolkit::CreateFormPeer(TForm& form) {
  return MakeFormPeer(form);
}
std::unique_ptr<ControlPeer> GtkToolkit::CreatePanelPeer(TPanel& panel) {
  return MakePanelPeer(panel);
}
std::unique_ptr<ControlPeer> GtkToolkit::CreateImagePeer(TImage& image) {
  return MakeImagePeer(image);
}
std::unique_ptr<ControlPeer> GtkToolkit::CreateLabelPeer(TLabel& label) {
  return MakeLabelPeer(label);
}
std::unique_ptr<ControlPeer> GtkToolkit::CreateEditPeer(TEdit& edit) {
  return MakeEditPeer(edit);
}
std::unique_ptr<ControlPeer> GtkToolkit::CreateButtonPeer(TButton& button) {
  return MakeButtonPeer(button);
}
std::unique_ptr<ControlPeer> GtkToolkit::CreateCheckBoxPeer(TCheckBox& check_box) {
  return MakeCheckBoxPeer(check_box);
}
std::unique_ptr<ControlPeer> GtkToolkit::CreateListBoxPeer(TListBox& list_box) {
  return MakeListBoxPeer(list_box);
}
std::unique_ptr<GraphicPeer> GtkToolkit::CreateGraphicPeer(TGraphicControl& control) {
  return MakeGraphicPeer(control);
}
std::unique_ptr<BrowserPeer> GtkToolkit::CreateBrowserPeer(TWebBrowser& browser) {
  return MakeBrowserPeer(browser);
}
std::unique_ptr<MenuPeer> GtkToolkit::CreateMenuPeer(TPopupMenu& menu) {
  return MakeMenuPeer(menu);
}
std::unique_ptr<TrayPeer> GtkToolkit::CreateTrayPeer(TTrayIcon& tray) {
  return MakeTrayPeer(tray);
}

void GtkToolkit::RunMessageLoop(TApplication& application) {
  // The flag is never cleared, so a quit asked for before the loop starts makes this and any later
  // run return at once.
  if (quit_requested_)
    return;
  // Must be set before the handler is installed, since HandleEvent uses the pointer without
  // testing it.
  application_ = &application;
  gdk_event_handler_set(HandleEvent, this, nullptr);
  gtk_main();
  gdk_event_handler_set(DispatchUnfiltered, nullptr, nullptr);
}

void GtkToolkit::QuitMessageLoop() {
  if (gtk_main_level() > 0) {
    // A dialog's loop is not a gtk_main level: with a dialog open, RunMessageLoop returns only
    // after the dialog has closed.
    gtk_main_quit();
  } else {
    quit_requested_ = true;
  }
}

void GtkToolkit::ShowException(const std::string& message) {
  // The error ended the message loop: the log keeps it after the dialog has gone.
  std::fprintf(stderr, "tavrel: %s\n",
               message.empty() ? "an error without a message" : message.c_str());
  ShowErrorDialog(message);
}

void GtkToolkit::SetWaitCursor(bool on) {
  GdkDisplay* display = gdk_display_get_default();
  // A null cursor gives the window back its inherited one.
  const ObjectPtr<GdkCursor> cursor(on ? gdk_cursor_new_from_name(display, "wait") : nullptr);
  const ListPtr windows(gtk_window_list_toplevels());
  for (GList* l = windows.get(); l; l = l->next) {
    // A toplevel not yet realized has no GDK window and is passed over.
    if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(l->data)))
      gdk_window_set_cursor(window, cursor.get());
  }
  // The work that follows blocks this thread: the cursor must reach the screen first.
  gdk_display_flush(display);
}

int GtkToolkit::MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                           unsigned flags) {
  GtkWidget* parent = ToWidget(owner);
  // Only the question icon is read from flags; the buttons are Yes and No whatever else is asked
  // for.
  const GtkMessageType type = (flags & MB_ICONQUESTION) ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_OTHER;
  GtkWidget* dialog = gtk_message_dialog_new(
      parent && GTK_IS_WINDOW(parent) ? GTK_WINDOW(parent) : nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", text.c_str());
  // The captions a Chinese desktop gives these buttons; Alt with the letter answers too.
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "是(_Y)", GTK_RESPONSE_YES, "否(_N)", GTK_RESPONSE_NO,
                         nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_window_set_role(GTK_WINDOW(dialog), "MessageBox");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Closing the dialog or pressing Escape gives another response, which counts as No.
  return response == GTK_RESPONSE_YES ? IDYES : IDNO;
}

void GtkToolkit::ExitProcess(int code) {
  // _exit skips exit handlers, static destructors and the flushing of streams, so buffered output
  // must be written first.
  std::fflush(nullptr);
  _exit(code);
}

}  // namespace tavrel::gtk
