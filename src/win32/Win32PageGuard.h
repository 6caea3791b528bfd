// What a page in one of the program's WebBrowser controls may do without the player, with the
// platform layer's rules: a download only from a navigation the player started in a visible
// window, through the system's own download dialog; print only in a visible window, once per
// press or key of the player; a hidden window's script boxes answered at once; at most a few
// windows opened by pages. Limits: a gesture is the player's last press or key in the page, and a
// navigation counts as the player's when it starts shortly after one, whoever's script started it.
#pragma once

// The platform layer's headers before the Windows ones (see Win32Compat.h).
#include "win32/Win32Backend.h"

#include <cstdint>
#include <optional>
#include <string>

#include "platform/PageGuard.h"

namespace tavrel::win32 {

class PageGuard {
 public:
  // Guards the page shown in host, the window the control fills.
  explicit PageGuard(HWND host) : host_(host) {}

  // A message the loop takes from the queue: a press or key aimed at the page is the player's.
  void Input(const MSG& msg);
  // A navigation about to start in the page or one of its frames.
  void NavigationStarting(const std::string& url);
  // The control would download url (reached through redirect, when not empty); true lets the
  // system's download dialog ask the player.
  [[nodiscard]] bool MayDownload(const std::string& url, const std::string& redirect);
  // The page asks for the print dialog.
  [[nodiscard]] bool MayPrint();
  // The answer to a script's message box of this type (MB_OK, MB_OKCANCEL, ...) when the player
  // cannot see the page; none lets the control show the box.
  [[nodiscard]] std::optional<int> AnswerMessage(UINT type) const;

  // Whether a page may open one more window now; counts it when it may. Each window opened is
  // reported closed once.
  [[nodiscard]] static bool OpenWindow();
  static void WindowClosed();

 private:
  [[nodiscard]] bool Visible() const;

  HWND host_;
  GestureGate print_;
  GestureGate navigation_;
  PlayerNavigations started_;
};

// Monotonic milliseconds.
[[nodiscard]] std::int64_t MonotonicMs();

}  // namespace tavrel::win32
