// The message record that the application's message filter sees, with the message numbers the
// forms test (their key codes are in platform/Keys.h). The numbers are the project's own; the
// backend translates toolkit events into them.
#pragma once

#include <cstdint>

#include "platform/Keys.h"

namespace tavrel {

using WindowHandle = std::uintptr_t;  // 0: no window

struct TMsg {
  WindowHandle hwnd = 0;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;  // key code for key messages
  std::intptr_t lParam = 0;   // bit 31 set for a key release; screen x, y for pointer messages
};

inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr std::uint32_t WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr std::uint32_t WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;

// Bit 31 of a key message's lParam: set when the key was up before (a release or repeat-up).
inline constexpr std::intptr_t kKeyTransitionBit = std::intptr_t{1} << 31;

// The lParam of a pointer message: the screen point's x in the low word and y in the high word,
// each a signed 16-bit value, so a monitor left of or above the primary one gives negative words.
// Coordinates are truncated toward zero and held to the words' range; one that is not a number
// counts as 0.
[[nodiscard]] constexpr std::intptr_t PointParam(double x, double y) noexcept {
  const auto word = [](double v) -> std::uint32_t {
    if (!(v == v))
      return 0;
    const double held = v < -32768.0 ? -32768.0 : v > 32767.0 ? 32767.0 : v;
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(held));
  };
  return static_cast<std::intptr_t>(word(y) << 16 | word(x));
}
// Message box buttons and icon, and its answers.
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Hit-test answers of a window's non-client area.
inline constexpr int HTNOWHERE = 0;  // not answered: the toolkit's default applies
inline constexpr int HTCAPTION = 2;
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;

}  // namespace tavrel
