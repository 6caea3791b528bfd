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

}  // namespace tavrel
