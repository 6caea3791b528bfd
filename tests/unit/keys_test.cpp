/*
 * Checks two separate steps of key handling. The first turns an X keysym into a Windows virtual
 * key code: by the keysym itself, else by the first Latin letter or digit on the same key, else by
 * the key's place on a US keyboard. The second, KeyForPage, takes an event, a code and the held
 * modifiers and decides whether the browser gets the key. Both are tested as tables of named
 * cases, so a new rule usually needs just a new row.
 */
#include "platform/Keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tavrel {
namespace {

// X keysyms, as X11/keysymdef.h numbers them.
constexpr std::uint32_t kKeysym_n = 0x006E;
constexpr std::uint32_t kKeysym_N = 0x004E;
constexpr std::uint32_t kKeysym_7 = 0x0037;
constexpr std::uint32_t kKeysym_ampersand = 0x0026;
constexpr std::uint32_t kKeysym_Cyrillic_te = 0x06D4;
constexpr std::uint32_t kKeysym_F5 = 0xFFC2;
// X and Windows both number the function keys in a row, so one offset serves them: F12 is F5 + 7
// on either side, 0xFFC2 + 7 = 0xFFC9 and 0x74 + 7 = 0x7B.
constexpr std::uint32_t kKeysym_F12 = 0xFFC9;
constexpr std::uint32_t kKeysym_KP_3 = 0xFFB3;
constexpr std::uint32_t kKeysym_Return = 0xFF0D;
constexpr std::uint32_t kKeysym_KP_Enter = 0xFF8D;
constexpr std::uint32_t kKeysym_Control_R = 0xFFE4;
// X sends this keysym instead of the plain Tab one when Shift is held, so without its own mapping
// Shift+Tab would have no code.
constexpr std::uint32_t kKeysym_ISO_Left_Tab = 0xFE20;
constexpr std::uint32_t kKeysym_KP_Left = 0xFF96;
constexpr std::uint32_t kKeysym_Delete = 0xFFFF;
constexpr std::uint32_t kKeysym_eacute = 0x00E9;
constexpr std::uint32_t kKeysym_2 = 0x0032;
constexpr std::uint32_t kKeysym_at = 0x0040;

// The mapping folds variants together: n and N give 'N', Return and the keypad's Enter give
// VK_RETURN, and the right Control key gives the side-neutral VK_CONTROL. A result of 0 means that
// the keysym alone names no key.
TEST(Keys, EachKeysymHasTheCodeTheFormsTest) {
  struct Case {
    std::uint32_t Keysym;
    int Code;
  };
  const Case cases[] = {
      {kKeysym_n, 'N'},
      {kKeysym_N, 'N'},
      {kKeysym_7, '7'},
      {kKeysym_F5, VK_F5},
      {kKeysym_F12, 0x7B},
      {kKeysym_KP_3, VK_NUMPAD0 + 3},
      {kKeysym_Return, VK_RETURN},
      {kKeysym_KP_Enter, VK_RETURN},
      {kKeysym_Control_R, VK_CONTROL},
      {kKeysym_ISO_Left_Tab, VK_TAB},
      {kKeysym_KP_Left, VK_LEFT},
      {kKeysym_Delete, VK_DELETE},
      {kKeysym_ampersand, 0},  // a sign, not a key
      {kKeysym_eacute, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyOfKeysym(c.Keysym), c.Code) << std::hex << c.Keysym;
  }
}

TEST(Keys, AKeyTheTableDoesNotNameTakesItsLatinLetterOrDigit) {
  struct Case {
    const char* Name;
    std::uint32_t Keysym;
    // The keysyms the physical key can produce, in order; the order matters because the first
    // Latin letter or digit wins. For the key with eacute, 2 and at, eacute is passed over and 2
    // gives '2'. The list may be empty, and then there is nothing to fall back on.
    std::vector<std::uint32_t> OnKey;
    int Code;
  };
  const Case cases[] = {
      {"a shifted digit is its digit key", kKeysym_ampersand, {kKeysym_7, kKeysym_ampersand}, '7'},
      {"another layout's letter is the key's Latin letter",
       kKeysym_Cyrillic_te,
       {kKeysym_n, kKeysym_N, kKeysym_Cyrillic_te},
       'N'},
      {"the first letter or digit on the key counts",
       kKeysym_at,
       {kKeysym_eacute, kKeysym_2, kKeysym_at},
       '2'},
      {"a named key keeps its own code", kKeysym_F5, {kKeysym_n}, VK_F5},
      {"a key with no letter or digit has none", kKeysym_eacute, {kKeysym_eacute}, 0},
      {"a key the map does not know has none", kKeysym_at, {}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyOfKey(c.Keysym, c.OnKey), c.Code) << c.Name;
  }
}

TEST(Keys, OnlyThePagesOwnKeysReachTheBrowsersKeyHandling) {
  constexpr HeldModifiers kNone{};
  constexpr HeldModifiers kShift{.Shift = true};
  constexpr HeldModifiers kCtrl{.Control = true};
  // Designated initialisers have to follow the order in which the fields are declared, so Control
  // comes before Shift here and before Alt below.
  constexpr HeldModifiers kCtrlShift{.Control = true, .Shift = true};
  constexpr HeldModifiers kAlt{.Alt = true};
  // Windows reports Alt Gr as Control and Alt together. A character event with both held is
  // therefore typed text and has to pass, while one with Alt alone is refused.
  constexpr HeldModifiers kAltGr{.Control = true, .Alt = true};
  // Function key codes are consecutive, so F11 is 0x70 + 10 = 0x7A.
  constexpr int kF11 = VK_F1 + 10;
  constexpr int kOemComma = 0xBC;
  constexpr int kBrowserBack = 0xA6;
  struct Case {
    const char* Name;
    KeyEvent Event;
    // Its meaning depends on Event: a virtual key code for Down and Up, but the character itself
    // for Character. The two ranges overlap, so the event has to be looked at first: 0x10 in the
    // Ctrl+P row is a control character, not a key code.
    int Code;
    // The same code can go either way depending on this. 'V' passes with Control but not with
    // Control and Shift, Tab passes alone or with Shift but not with Control, and Home passes with
    // Control and Shift but not with Alt.
    HeldModifiers Held;
    bool Reaches;
  };
  const Case cases[] = {
      // What a page needs: typing, editing, fields, Enter, clipboard.
      {"a letter", KeyEvent::Down, 'Q', kNone, true},
      {"a capital", KeyEvent::Down, 'Q', kShift, true},
      {"a digit's key up", KeyEvent::Up, '7', kNone, true},
      {"a punctuation key", KeyEvent::Down, kOemComma, kShift, true},
      {"the numeric pad", KeyEvent::Down, VK_NUMPAD0 + 5, kNone, true},
      {"space", KeyEvent::Down, VK_SPACE, kNone, true},
      {"Tab to the next field", KeyEvent::Down, VK_TAB, kNone, true},
      {"Shift+Tab back a field", KeyEvent::Down, VK_TAB, kShift, true},
      {"Enter", KeyEvent::Down, VK_RETURN, kNone, true},
      {"Delete", KeyEvent::Down, VK_DELETE, kNone, true},
      {"Shift+Delete cuts", KeyEvent::Down, VK_DELETE, kShift, true},
      {"Shift+Insert pastes", KeyEvent::Down, VK_INSERT, kShift, true},
      {"Ctrl+Insert copies", KeyEvent::Down, VK_INSERT, kCtrl, true},
      {"Ctrl+C", KeyEvent::Down, 'C', kCtrl, true},
      {"Ctrl+X", KeyEvent::Down, 'X', kCtrl, true},
      {"Ctrl+V", KeyEvent::Down, 'V', kCtrl, true},
      {"Ctrl+A", KeyEvent::Down, 'A', kCtrl, true},
      {"Ctrl+Z", KeyEvent::Down, 'Z', kCtrl, true},
      {"Ctrl+Y", KeyEvent::Down, 'Y', kCtrl, true},
      {"Down", KeyEvent::Down, VK_DOWN, kNone, true},
      {"Shift+End selects", KeyEvent::Down, VK_END, kShift, true},
      {"Ctrl+Shift+Home selects", KeyEvent::Down, VK_HOME, kCtrlShift, true},
      {"Page Down", KeyEvent::Down, VK_NEXT, kNone, true},
      {"a typed character", KeyEvent::Character, L'q', kNone, true},
      {"a typed CJK character", KeyEvent::Character, 0x540D, kNone, true},
      {"a character typed with Alt Gr", KeyEvent::Character, '@', kAltGr, true},
      {"Tab as a character", KeyEvent::Character, '\t', kNone, true},
      {"Enter as a character", KeyEvent::Character, '\r', kNone, true},
      // The browser's navigation and window commands.
      {"Backspace goes back", KeyEvent::Down, VK_BACK, kNone, false},
      {"Backspace's key up", KeyEvent::Up, VK_BACK, kNone, false},
      {"Shift+Backspace goes forward", KeyEvent::Down, VK_BACK, kShift, false},
      {"Alt+Left goes back", KeyEvent::Down, VK_LEFT, kAlt, false},
      {"Alt+Right goes forward", KeyEvent::Down, VK_RIGHT, kAlt, false},
      {"Left", KeyEvent::Down, VK_LEFT, kNone, false},
      {"Right", KeyEvent::Down, VK_RIGHT, kShift, false},
      {"Alt+Home goes home", KeyEvent::Down, VK_HOME, kAlt, false},
      {"Ctrl+P prints", KeyEvent::Down, 'P', kCtrl, false},
      {"Ctrl+O opens a file", KeyEvent::Down, 'O', kCtrl, false},
      {"Ctrl+N opens a window", KeyEvent::Down, 'N', kCtrl, false},
      {"Ctrl+S saves the page", KeyEvent::Down, 'S', kCtrl, false},
      {"Ctrl+F finds", KeyEvent::Down, 'F', kCtrl, false},
      {"Ctrl+R reloads", KeyEvent::Down, 'R', kCtrl, false},
      {"Ctrl+Shift+V", KeyEvent::Down, 'V', kCtrlShift, false},
      {"Ctrl+Delete", KeyEvent::Down, VK_DELETE, kCtrlShift, false},
      {"Ctrl+F5 reloads past the cache", KeyEvent::Down, VK_F5, kCtrl, false},
      {"F5 reloads", KeyEvent::Down, VK_F5, kNone, false},
      {"F11 goes full screen", KeyEvent::Down, kF11, kNone, false},
      {"Esc stops", KeyEvent::Down, VK_ESCAPE, kNone, false},
      {"Ctrl+Tab", KeyEvent::Down, VK_TAB, kCtrl, false},
      {"Alt+Enter", KeyEvent::Down, VK_RETURN, kAlt, false},
      {"Alt+a letter", KeyEvent::Down, 'F', kAlt, false},
      {"the menu key", KeyEvent::Down, VK_APPS, kNone, false},
      {"the keyboard's back key", KeyEvent::Down, kBrowserBack, kNone, false},
      {"Alt alone", KeyEvent::Down, VK_MENU, kAlt, false},
      {"Ctrl+P as a character", KeyEvent::Character, 0x10, kCtrl, false},
      {"Backspace as a character", KeyEvent::Character, '\b', kNone, false},
      {"Esc as a character", KeyEvent::Character, 0x1B, kNone, false},
      {"Alt+F as a character", KeyEvent::Character, 'f', kAlt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyForPage(c.Event, c.Code, c.Held), c.Reaches) << c.Name;
  }
}

// A layout with no Latin group (Russian alone): the key carries no Latin letter, and its place
// on the keyboard names it, as Ctrl+N means the N key to a player whatever it types.
TEST(Keys, AKeyWithNoLatinLetterTakesItsPlaceOnAUsKeyboard) {
  constexpr std::uint32_t kKeysym_Cyrillic_TE = 0x06F4;
  constexpr std::uint32_t kKeysym_Cyrillic_ef = 0x06C6;
  constexpr std::uint32_t kKeysym_Cyrillic_ya = 0x06D1;
  constexpr std::uint32_t kKeysym_Cyrillic_softsign = 0x06D8;
  constexpr std::uint32_t kKeysym_Cyrillic_zhe = 0x06D6;
  constexpr std::uint32_t kKeysym_Cyrillic_be = 0x06C2;
  constexpr std::uint32_t kKeysym_Greek_nu = 0x07ED;
  // A Unicode keysym is 0x01000000 plus the code point, here U+05DE. It lies far above the older
  // Cyrillic and Greek ranges, so a test on those ranges alone would miss it.
  constexpr std::uint32_t kKeysym_Unicode_hebrew_mem = 0x010005DE;
  constexpr std::uint32_t kKeysym_quotedbl = 0x0022;
  // A dead key waits for the next key and types nothing by itself, so the place rule leaves it
  // alone, as it does the media key below.
  constexpr std::uint32_t kKeysym_dead_acute = 0xFE51;
  constexpr std::uint32_t kKeysym_XF86Mail = 0x1008FF19;
  // X key codes of a US keyboard: the kernel's key numbers plus 8.
  constexpr std::uint32_t kKeycode_1 = 10;
  // Zero ends the digit row instead of starting it. Counting on from the 1 key would give '1' + 9,
  // which is ':', so this place needs its own treatment.
  constexpr std::uint32_t kKeycode_0 = 19;
  constexpr std::uint32_t kKeycode_Q = 24;
  constexpr std::uint32_t kKeycode_A = 38;
  constexpr std::uint32_t kKeycode_L = 46;
  // One past L: the middle row's letters are codes 38 to 46, so 47 has to give 0. The comma at 59
  // guards the end of the bottom row, 52 to 58, in the same way.
  constexpr std::uint32_t kKeycode_semicolon = 47;
  constexpr std::uint32_t kKeycode_Z = 52;
  constexpr std::uint32_t kKeycode_N = 57;
  constexpr std::uint32_t kKeycode_M = 58;
  constexpr std::uint32_t kKeycode_comma = 59;
  struct Case {
    const char* Name;
    std::uint32_t Keysym;
    std::vector<std::uint32_t> OnKey;
    // The last resort, used when neither the keysym nor OnKey gives a code. With it eacute on the
    // Q key becomes 'Q', while the earlier test, which passes no key code, gets 0 for eacute. A
    // key code of 0 matches no place and also gives 0.
    std::uint32_t Keycode;
    int Code;
  };
  const Case cases[] = {
      {"Cyrillic te on the N key",
       kKeysym_Cyrillic_te,
       {kKeysym_Cyrillic_te, kKeysym_Cyrillic_TE},
       kKeycode_N,
       'N'},
      {"its capital too",
       kKeysym_Cyrillic_TE,
       {kKeysym_Cyrillic_te, kKeysym_Cyrillic_TE},
       kKeycode_N,
       'N'},
      {"the first letter of a row", kKeysym_Cyrillic_ef, {kKeysym_Cyrillic_ef}, kKeycode_A, 'A'},
      {"the first of the bottom row", kKeysym_Cyrillic_ya, {kKeysym_Cyrillic_ya}, kKeycode_Z, 'Z'},
      {"its last", kKeysym_Cyrillic_softsign, {kKeysym_Cyrillic_softsign}, kKeycode_M, 'M'},
      {"Greek", kKeysym_Greek_nu, {kKeysym_Greek_nu}, kKeycode_N, 'N'},
      {"a letter given as a Unicode keysym",
       kKeysym_Unicode_hebrew_mem,
       {kKeysym_Unicode_hebrew_mem},
       kKeycode_N,
       'N'},
      {"a sign on the digit row", kKeysym_quotedbl, {kKeysym_quotedbl}, kKeycode_1, '1'},
      {"the zero key", kKeysym_eacute, {kKeysym_eacute}, kKeycode_0, '0'},
      {"the Q key", kKeysym_eacute, {kKeysym_eacute}, kKeycode_Q, 'Q'},
      {"the L key", kKeysym_Cyrillic_ef, {kKeysym_Cyrillic_ef}, kKeycode_L, 'L'},
      // Places that are no letter or digit on a US keyboard, or keys that type nothing.
      {"the key right of L", kKeysym_Cyrillic_zhe, {kKeysym_Cyrillic_zhe}, kKeycode_semicolon, 0},
      {"the key right of M", kKeysym_Cyrillic_be, {kKeysym_Cyrillic_be}, kKeycode_comma, 0},
      {"a dead key", kKeysym_dead_acute, {kKeysym_dead_acute}, kKeycode_N, 0},
      {"a media key", kKeysym_XF86Mail, {kKeysym_XF86Mail}, kKeycode_N, 0},
      {"an unknown key code", kKeysym_Cyrillic_te, {kKeysym_Cyrillic_te}, 0, 0},
      // A Latin letter elsewhere on the key wins over the place (a German Z on the US Y key).
      {"the key's own Latin letter first",
       kKeysym_Cyrillic_te,
       {kKeysym_n, kKeysym_Cyrillic_te},
       kKeycode_M,
       'N'},
  };
  for (const Case& c : cases) {
    // The final row proves the order of the fallbacks: the place alone would say 'M', but the n
    // found on the key gives 'N'.
    EXPECT_EQ(VirtualKeyOfKey(c.Keysym, c.OnKey, c.Keycode), c.Code) << c.Name;
  }
}

}  // namespace
}  // namespace tavrel
