/*
 * Judges what a page may do from the player's recent gestures and the window's visibility. Input
 * stamps the print gate and the navigation gate; NavigationStarting takes the navigation gate's
 * gesture and records the address, which MayDownload later looks up. The popup limit is shared by
 * the whole program, while the gates belong to each guard.
 */
#include "win32/Win32PageGuard.h"

namespace tavrel::win32 {

namespace {

[[nodiscard]] PopupLimit& Popups() {
  static PopupLimit limit;
  return limit;
}

[[nodiscard]] bool IsGesture(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Unlike GetTickCount, this count does not wrap after about 49.7 days.
std::int64_t MonotonicMs() {
  return static_cast<std::int64_t>(GetTickCount64());
}

bool PageGuard::Visible() const {
  return IsWindowVisible(host_) != FALSE;
}

void PageGuard::Input(const MSG& msg) {
  if (!IsGesture(msg.message) || (msg.hwnd != host_ && !IsChild(host_, msg.hwnd)))
    return;
  const std::int64_t now = MonotonicMs();
  print_.Gesture(now);
  navigation_.Gesture(now);
}

void PageGuard::NavigationStarting(const std::string& url) {
  const std::int64_t now = MonotonicMs();
  // Visibility is tested first, so a navigation in a hidden window does not use up the gesture.
  if (Visible() && navigation_.Take(now))
    started_.Started(url, now);
}

bool PageGuard::MayDownload(const std::string& url, const std::string& redirect) {
  if (!Visible())
    return false;
  const std::int64_t now = MonotonicMs();
  return started_.StartedByPlayer(url, now, true) ||
         (!redirect.empty() && started_.StartedByPlayer(redirect, now, true));
}

bool PageGuard::MayPrint() {
  return Visible() && print_.Take(MonotonicMs());
}

// A box in a window the player cannot see would hold its page, and with it every navigation the
// program makes there, for good.
std::optional<int> PageGuard::AnswerMessage(UINT type) const {
  if (Visible())
    return std::nullopt;
  // The mask drops the icon and default-button bits: MB_YESNO | MB_ICONQUESTION is 0x24, and 0x24
  // & 0x0F leaves 4, MB_YESNO.
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return IDOK;
    case MB_YESNO:
      return HiddenWindowAnswer(ScriptDialog::Confirm).Confirmed ? IDYES : IDNO;
    default:
      return HiddenWindowAnswer(ScriptDialog::Confirm).Confirmed ? IDOK : IDCANCEL;
  }
}

bool PageGuard::OpenWindow() {
  return Popups().TryOpen(MonotonicMs());
}

void PageGuard::WindowClosed() {
  Popups().Closed();
}

}  // namespace tavrel::win32
