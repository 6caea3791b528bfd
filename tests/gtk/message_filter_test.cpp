// Events through the application's message filter: key codes, right presses and double clicks
// with their screen points, keys and menus inside a page.
#include <cstdint>
#include <vector>

// Last: it brings Xlib's macros.
#include "harness/Backend.h"

namespace tavrel::gtk {
namespace {

// Input is checked at two levels: sent through the X server to a browser form, and as hand-made
// GDK events given straight to TranslateEvent. In the form's test the filter records each message
// together with the Control state and marks some as handled; the record is then compared with what
// the page's script reports. Entries of seen and control_down are added in pairs, so an index
// found in one serves the other until seen is cleared.
TEST_F(Backend, KeysAndRightClicksInThePageGoThroughTheFilter) {
  server.Page("/page",
              "<html><body style='height:400px' oncontextmenu='document.title=\"menu\"'>"
              "<input id=i autofocus></body></html>");
  BrowserForm form(*g_application);
  form.Show();
  form.Browser.Navigate(server.Url("/page"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/page")); }));
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(ViewOf(form.Browser)); }));
  std::vector<TMsg> seen;
  std::vector<bool> control_down;
  bool drop_right = false;
  g_application->OnMessage = [&](TMsg& msg, bool& handled) {
    seen.push_back(msg);
    // Sampled while the message is being filtered, since Control is up again by the time the test
    // checks it. A negative state means the key is down.
    control_down.push_back(g_services->GetKeyState(VK_CONTROL) < 0);
    if (msg.message == WM_KEYDOWN && msg.wParam == 'N' && g_services->GetKeyState(VK_CONTROL) < 0) {
      handled = true;
    }
    // Kept from the engine so that its own menu stays closed; the count of top-level windows below
    // proves it.
    if (msg.message == WM_CONTEXTMENU)
      handled = true;
    // Both kinds, because GDK also reports a second press at the same place, soon after the first,
    // as a double press.
    if (drop_right && (msg.message == WM_RBUTTONDOWN || msg.message == WM_RBUTTONDBLCLK)) {
      handled = true;
    }
  };
  // Into the text box, as a player would.
  PointerTo(form.Left() + 20, form.Top() + 18);
  Button(1, true);
  Button(1, false);
  ASSERT_TRUE(
      RunUntil([&] { return EvaluateNow(form.Browser, "document.activeElement.id") == "i"; }));

  // Gives the index of the first match, or -1 if there is none; a key of 0 matches whatever wParam
  // holds.
  const auto find = [&](std::uint32_t message, std::uintptr_t key) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i].message == message && (key == 0 || seen[i].wParam == key)) {
        return static_cast<std::ptrdiff_t>(i);
      }
    }
    return -1;
  };
  // Control goes up before x is pressed, so x arrives as plain text while n arrives as a shortcut.
  Key(XK_Control_L, true);
  Key(XK_n, true);
  Key(XK_n, false);
  Key(XK_Control_L, false);
  Key(XK_x, true);
  Key(XK_x, false);
  // The release of x is the last event sent, so once it is seen the earlier key messages are in
  // the record too and the lookups below find them.
  ASSERT_TRUE(RunUntil([&] { return find(WM_KEYUP, 'X') >= 0; }));
  const auto ctrl_n = find(WM_KEYDOWN, 'N');
  ASSERT_GE(ctrl_n, 0);
  EXPECT_TRUE(control_down[static_cast<std::size_t>(ctrl_n)]);
  EXPECT_TRUE(
      g_services->IsChild(form.Browser.Handle(), seen[static_cast<std::size_t>(ctrl_n)].hwnd));
  EXPECT_EQ(seen[static_cast<std::size_t>(find(WM_KEYUP, 'N'))].lParam & kKeyTransitionBit,
            kKeyTransitionBit);
  EXPECT_EQ(seen[static_cast<std::size_t>(find(WM_KEYDOWN, 'X'))].lParam & kKeyTransitionBit, 0);
  // Shows that the Control state follows the release and does not stick from the shortcut before.
  EXPECT_FALSE(control_down[static_cast<std::size_t>(find(WM_KEYDOWN, 'X'))]);
  // The dropped Ctrl+N never reached the page; the x did.
  EXPECT_TRUE(RunUntil(
      [&] { return EvaluateNow(form.Browser, "document.getElementById('i').value") == "x"; }));
  EXPECT_EQ(EvaluateNow(form.Browser, "document.getElementById('i').value"), "x");

  const int x = form.Left() + 200;
  const int y = form.Top() + 200;
  PointerTo(x, y);
  Button(3, true);
  Button(3, false);
  ASSERT_TRUE(RunUntil([&] { return find(WM_CONTEXTMENU, 0) >= 0; }));
  const auto right = find(WM_RBUTTONDOWN, 0);
  ASSERT_GE(right, 0);
  EXPECT_TRUE(
      g_services->IsChild(form.Browser.Handle(), seen[static_cast<std::size_t>(right)].hwnd));
  // The screen point is packed into one value, y in the upper sixteen bits and x in the lower.
  EXPECT_EQ(seen[static_cast<std::size_t>(right)].lParam, (y << 16) | x);
  EXPECT_TRUE(g_services->IsChild(form.Browser.Handle(),
                                  seen[static_cast<std::size_t>(find(WM_CONTEXTMENU, 0))].hwnd));
  // The page's own handler still ran; the engine's menu did not open.
  EXPECT_EQ(EvaluateNow(form.Browser, "document.title"), "menu");
  // The form is the one window expected; a menu of the engine's would be a second.
  EXPECT_EQ(ToplevelCount(), 1);

  // A dropped right press reaches nothing.
  form.Browser.ExecScript("document.title = ''");
  drop_right = true;
  // Empties the record of the first right click, so that what is found from here on belongs to the
  // second.
  seen.clear();
  Button(3, true);
  Button(3, false);
  ASSERT_TRUE(RunUntil([&] { return find(WM_RBUTTONDOWN, 0) >= 0; }));
  // An absence cannot be waited for, so a late context menu gets time to show up before the
  // checks.
  Settle(200);
  EXPECT_EQ(find(WM_CONTEXTMENU, 0), -1);
  EXPECT_EQ(EvaluateNow(form.Browser, "document.title"), "");
}

// Keyval is what the layout and the modifiers made of the key, Physical selects its hardware code,
// and Code is the wParam expected on press and release alike. For the Cyrillic letter the keyval
// says nothing of N, so the code has to come from the physical key.
struct KeyCase {
  guint Keyval;
  KeySym Physical;  // the key that carries it
  int Code;
};

TEST(MessageFilter, KeysGetTheCodesTheFormsTest) {
  const KeyCase cases[] = {
      {GDK_KEY_n, XK_n, 'N'},
      {GDK_KEY_N, XK_n, 'N'},
      {GDK_KEY_7, XK_7, '7'},
      {GDK_KEY_ampersand, XK_7, '7'},    // a shifted digit is its digit key
      {GDK_KEY_Cyrillic_te, XK_n, 'N'},  // another layout: the key's Latin letter
      {GDK_KEY_F5, XK_F5, VK_F5},
      {GDK_KEY_F9, XK_F9, VK_F9},
      {GDK_KEY_F12, XK_F12, 0x7B},
      {GDK_KEY_Return, XK_Return, VK_RETURN},
      {GDK_KEY_KP_Enter, XK_KP_Enter, VK_RETURN},
      {GDK_KEY_Escape, XK_Escape, VK_ESCAPE},
      {GDK_KEY_BackSpace, XK_BackSpace, VK_BACK},
      {GDK_KEY_Left, XK_Left, VK_LEFT},
      {GDK_KEY_Right, XK_Right, VK_RIGHT},
      {GDK_KEY_Control_L, XK_Control_L, VK_CONTROL},
      {GDK_KEY_Control_R, XK_Control_R, VK_CONTROL},
  };
  for (const KeyCase& c : cases) {
    GdkEvent* press = gdk_event_new(GDK_KEY_PRESS);
    press->key.keyval = c.Keyval;
    // Looked up in the server's current keymap, as hardware codes are not fixed numbers.
    press->key.hardware_keycode = XKeysymToKeycode(XDisplay(), c.Physical);
    const auto down = TranslateEvent(press);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->message, WM_KEYDOWN);
    EXPECT_EQ(down->wParam, static_cast<std::uintptr_t>(c.Code)) << gdk_keyval_name(c.Keyval);
    EXPECT_EQ(down->lParam & kKeyTransitionBit, 0);
    // The press is turned into its release in place. GdkEvent is a union, so this field and the
    // next one share their storage.
    press->key.type = GDK_KEY_RELEASE;
    press->type = GDK_KEY_RELEASE;
    const auto up = TranslateEvent(press);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->message, WM_KEYUP);
    EXPECT_EQ(up->wParam, static_cast<std::uintptr_t>(c.Code));
    EXPECT_EQ(up->lParam & kKeyTransitionBit, kKeyTransitionBit);
    gdk_event_free(press);
  }
}

// One event is changed step by step, so each check inherits the fields set before it: the double
// press still has the negative point, and the middle button is tried on a triple press.
TEST(MessageFilter, RightPressesAndDoubleClicksCarryTheScreenPoint) {
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  press->button.button = GDK_BUTTON_SECONDARY;
  press->button.x_root = 300;
  press->button.y_root = 200;
  auto msg = TranslateEvent(press);
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->message, WM_RBUTTONDOWN);
  EXPECT_EQ(msg->lParam, (200 << 16) | 300);
  // A monitor left of and above the primary one.
  press->button.x_root = -300.5;
  press->button.y_root = -20;
  msg = TranslateEvent(press);
  ASSERT_TRUE(msg.has_value());
  // Each half is the low sixteen bits of a negative coordinate: -300.5 is cut to -300, which is
  // 0xFED4, and -20 is 0xFFEC. The upper half is widened before the shift because the result does
  // not fit a 32-bit int.
  EXPECT_EQ(msg->lParam, std::intptr_t{0xFFEC} << 16 | 0xFED4);
  press->type = GDK_2BUTTON_PRESS;
  msg = TranslateEvent(press);
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->message, WM_RBUTTONDBLCLK);
  // The toolkit's triple press is a third press, which the page would otherwise take.
  press->button.x_root = 300;
  press->button.y_root = 200;
  press->type = GDK_3BUTTON_PRESS;
  msg = TranslateEvent(press);
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->message, WM_RBUTTONDOWN);
  EXPECT_EQ(msg->lParam, (200 << 16) | 300);
  press->button.button = GDK_BUTTON_MIDDLE;
  EXPECT_FALSE(TranslateEvent(press).has_value());
  gdk_event_free(press);
}

}  // namespace
}  // namespace tavrel::gtk
