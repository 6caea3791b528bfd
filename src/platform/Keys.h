// The project's key codes (the virtual-key numbering the forms test), the one table that turns a
// key a toolkit reports into one, and which keys a browser control's own key handling may see.
// Keys come in as X keysyms, the numbering GDK's key values use too; a backend whose toolkit
// reports virtual-key codes itself passes those on as they are.
#pragma once

#include <cstdint>
#include <span>

namespace tavrel {

inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;  // Alt
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F9 = 0x78;
// Letters and digits use their upper-case ASCII code, as 'N' (0x4E).

// The key code of a keysym; 0 for keys the project does not name.
[[nodiscard]] int VirtualKeyOfKeysym(std::uint32_t keysym);

// The key code of a pressed key. Key codes name physical keys: a keysym the table does not name
// (a letter of a non-Latin layout, a shifted digit's sign) takes the code of the Latin letter or
// digit the same key carries on another group or level; a key that carries none (a layout with
// no Latin group, such as Russian alone) takes the letter or digit of its place on a US keyboard,
// as the Windows layouts of those languages number their keys. keysyms_on_key: every keysym of
// the pressed key, as the keyboard map lists them; x_keycode: the key's X key code, in the
// numbering of X servers on Linux (the kernel's key number plus 8), 0 when unknown.
[[nodiscard]] int VirtualKeyOfKey(std::uint32_t keysym,
                                  std::span<const std::uint32_t> keysyms_on_key,
                                  std::uint32_t x_keycode = 0);

// A key message as a browser control's key handling sees it: a key going down or up (its key
// code), or the character it typed (its UTF-16 unit).
enum class KeyEvent { Down, Up, Character };

// The modifier keys held with it.
struct HeldModifiers {
  bool Control = false;
  bool Alt = false;
  bool Shift = false;
};

// Whether the key goes to the browser control's own key handling (its accelerators), which both
// gives a page what it needs of the keyboard (typing, editing, Tab between fields, Enter,
// clipboard) and runs the browser's commands (going back, printing, opening files, reloading,
// full screen). Only the first kind does: both windows stay on the pages the program puts there.
// A key left out still reaches the page's window in the normal way; this decides only whether
// the control may take it as a command.
[[nodiscard]] bool KeyForPage(KeyEvent event, int code, HeldModifiers held);

}  // namespace tavrel
