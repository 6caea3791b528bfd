#include "platform/Keys.h"

#include <string_view>

namespace tavrel {

namespace {

// X keysyms (X11/keysymdef.h), which GDK's GDK_KEY_* values are.
struct KeysymRange {
  std::uint32_t First;
  std::uint32_t Last;
  int FirstCode;
};
constexpr KeysymRange kRanges[] = {
    {0x0061, 0x007A, 'A'},         // a-z
    {0x0041, 0x005A, 'A'},         // A-Z
    {0x0030, 0x0039, '0'},         // 0-9
    {0xFFBE, 0xFFD5, VK_F1},       // F1-F24
    {0xFFB0, 0xFFB9, VK_NUMPAD0},  // KP_0-KP_9
};

struct KeysymCode {
  std::uint32_t Keysym;
  int Code;
};
constexpr KeysymCode kKeys[] = {
    {0xFF08, VK_BACK},     // BackSpace
    {0xFF09, VK_TAB},      // Tab
    {0xFE20, VK_TAB},      // ISO_Left_Tab (Shift+Tab)
    {0xFF0D, VK_RETURN},   // Return
    {0xFF8D, VK_RETURN},   // KP_Enter
    {0xFE34, VK_RETURN},   // ISO_Enter
    {0xFFE1, VK_SHIFT},    // Shift_L
    {0xFFE2, VK_SHIFT},    // Shift_R
    {0xFFE3, VK_CONTROL},  // Control_L
    {0xFFE4, VK_CONTROL},  // Control_R
    {0xFFE9, VK_MENU},     // Alt_L
    {0xFFEA, VK_MENU},     // Alt_R
    {0xFFE7, VK_MENU},     // Meta_L
    {0xFFE8, VK_MENU},     // Meta_R
    {0xFF13, VK_PAUSE},    // Pause
    {0xFFE5, VK_CAPITAL},  // Caps_Lock
    {0xFF1B, VK_ESCAPE},   // Escape
    {0x0020, VK_SPACE},    // space
    {0xFF55, VK_PRIOR},    // Page_Up
    {0xFF9A, VK_PRIOR},    // KP_Page_Up
    {0xFF56, VK_NEXT},     // Page_Down
    {0xFF9B, VK_NEXT},     // KP_Page_Down
    {0xFF57, VK_END},      // End
    {0xFF9C, VK_END},      // KP_End
    {0xFF50, VK_HOME},     // Home
    {0xFF95, VK_HOME},     // KP_Home
    {0xFF51, VK_LEFT},     // Left
    {0xFF96, VK_LEFT},     // KP_Left
    {0xFF52, VK_UP},       // Up
    {0xFF97, VK_UP},       // KP_Up
    {0xFF53, VK_RIGHT},    // Right
    {0xFF98, VK_RIGHT},    // KP_Right
    {0xFF54, VK_DOWN},     // Down
    {0xFF99, VK_DOWN},     // KP_Down
    {0xFF63, VK_INSERT},   // Insert
    {0xFF9E, VK_INSERT},   // KP_Insert
    {0xFFFF, VK_DELETE},   // Delete
    {0xFF9F, VK_DELETE},   // KP_Delete
    {0xFFEB, VK_LWIN},     // Super_L
    {0xFFEC, VK_RWIN},     // Super_R
    {0xFF67, VK_APPS},     // Menu
};

// The letters and digits of a US keyboard at their X key codes (the kernel's key numbers plus 8).
struct KeyRow {
  std::uint32_t FirstKeycode;
  const char* Codes;
};
constexpr KeyRow kUsRows[] = {
    {10, "1234567890"},
    {24, "QWERTYUIOP"},
    {38, "ASDFGHJKL"},
    {52, "ZXCVBNM"},
};

[[nodiscard]] int UsLetterOrDigitAt(std::uint32_t x_keycode) {
  for (const KeyRow& row : kUsRows) {
    const std::string_view codes{row.Codes};
    if (x_keycode >= row.FirstKeycode && x_keycode < row.FirstKeycode + codes.size())
      return codes[x_keycode - row.FirstKeycode];
  }
  return 0;
}

[[nodiscard]] bool IsLetterOrDigit(int code) {
  return (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
}

// Keys that type a sign: the numeric pad's digits and operators, and the punctuation keys
// (VK_OEM_1 to VK_OEM_3, VK_OEM_4 to VK_OEM_8, VK_OEM_102).
[[nodiscard]] bool TypesSign(int code) {
  return (code >= VK_NUMPAD0 && code <= 0x6F) || (code >= 0xBA && code <= 0xC0) ||
         (code >= 0xDB && code <= 0xDF) || code == 0xE2;
}

// Moving the caret or the page, and selecting with Shift. Left and Right are not among them: with
// Alt they go back and forward, and a field moves its caret without the control's help.
[[nodiscard]] bool MovesCaret(int code) {
  switch (code) {
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
      return true;
    default:
      return false;
  }
}

// With Control: the clipboard, select all, undo and redo.
[[nodiscard]] bool EditsWithControl(int code) {
  switch (code) {
    case 'C':
    case 'X':
    case 'V':
    case 'A':
    case 'Z':
    case 'Y':
    case VK_INSERT:  // copy
      return true;
    default:
      return false;
  }
}

[[nodiscard]] bool PageKey(int code, HeldModifiers held) {
  // Alt with a key is the browser's (back, forward, home, the page's menus); Alt Gr comes as
  // Control with Alt and types its sign as a character.
  if (held.Alt)
    return false;
  if (held.Control) {
    if (MovesCaret(code))
      return true;
    return !held.Shift && EditsWithControl(code);
  }
  if (MovesCaret(code) || IsLetterOrDigit(code) || TypesSign(code))
    return true;
  switch (code) {
    case VK_TAB:
    case VK_RETURN:
    case VK_SPACE:
    case VK_DELETE:  // with Shift: cut
    case VK_INSERT:  // with Shift: paste
      return true;
    default:
      // Backspace (back), Esc (stop), the function keys (help, find, reload, full screen), the
      // browser and menu keys.
      return false;
  }
}

}  // namespace

int VirtualKeyOfKeysym(std::uint32_t keysym) {
  for (const KeysymRange& range : kRanges) {
    if (keysym >= range.First && keysym <= range.Last)
      return static_cast<int>(keysym - range.First) + range.FirstCode;
  }
  for (const KeysymCode& key : kKeys) {
    if (key.Keysym == keysym)
      return key.Code;
  }
  return 0;
}

int VirtualKeyOfKey(std::uint32_t keysym, std::span<const std::uint32_t> keysyms_on_key,
                    std::uint32_t x_keycode) {
  if (const int code = VirtualKeyOfKeysym(keysym))
    return code;
  for (const std::uint32_t other : keysyms_on_key) {
    if (const int code = VirtualKeyOfKeysym(other); IsLetterOrDigit(code))
      return code;
  }
  // Only a key that types a character takes its place's name: a function, modifier or dead key
  // the table does not name stays unnamed wherever it sits.
  const bool types_character =
      (keysym > 0 && keysym < 0xFE00) || (keysym >= 0x01000000 && keysym <= 0x0110FFFF);
  return types_character ? UsLetterOrDigitAt(x_keycode) : 0;
}

bool KeyForPage(KeyEvent event, int code, HeldModifiers held) {
  if (event != KeyEvent::Character)
    return PageKey(code, held);
  if (held.Alt && !held.Control)
    return false;
  // A character the control keys a command to is a control character (Control with a letter);
  // Tab and Enter are the page's.
  return code == '\t' || code == '\r' || (code >= 0x20 && code != 0x7F);
}

}  // namespace tavrel
