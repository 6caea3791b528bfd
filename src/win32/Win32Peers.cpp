// What the control peers share (Win32Peers.h): the backend's own window classes, whose window
// procedure reaches the peer through the window's user data and hands the system controls'
// notifications on to theirs; the design's fonts and colours; child windows placed and shown as
// their controls are.
#include "win32/Win32Peers.h"

#include <map>

namespace tavrel::win32 {

namespace {

// Routes window messages to peer objects and gives the peers their shared font, colour and
// placement helpers. The creation parameter must be an OwnWindow pointer: WM_NCCREATE stores it in
// the user data, and later messages read it back from there. A WM_COMMAND sent by a child window
// goes first to the target held in that child's property, so it arrives even when the user data is
// null. Messages before WM_NCCREATE, or after a peer has zeroed the user data, get the default
// handling, as does one whose handler did not finish inside Guarded.
LRESULT CALLBACK OwnWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* peer = reinterpret_cast<OwnWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_COMMAND && l != 0) {
    if (auto* target =
            static_cast<CommandTarget*>(GetPropW(reinterpret_cast<HWND>(l), kCommandProp))) {
      Guarded([&] { target->Command(HIWORD(w)); });
      return 0;
    }
  }
  if (!peer)
    return DefWindowProcW(window, message, w, l);
  LRESULT result = 0;
  bool done = false;
  Guarded([&] {
    result = peer->HandleMessage(window, message, w, l);
    done = true;
  });
  return done ? result : DefWindowProcW(window, message, w, l);
}

}  // namespace

HFONT FontOfHeight(int height) {
  static std::map<int, HFONT> fonts;
  // A new height inserts a null handle, so the reference both shows that the font is missing and
  // stores it; a failed creation is tried again next time. The handle is shared, so callers must
  // not delete it.
  HFONT& font = fonts[height];
  if (!font)
    font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  return font;
}

COLORREF ToColorRef(TColor color) {
  // TColor keeps red in the high byte, COLORREF in the low one: 0x112233 becomes 0x332211.
  return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

unsigned ButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return kSecondaryButton;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return kMiddleButton;
    default:
      return kPrimaryButton;
  }
}

const wchar_t* OwnClass(bool double_clicks) {
  static const ATOM plain = [] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = OwnWindowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    cls.lpszClassName = L"TavrelWindow";
    return RegisterClassExW(&cls);
  }();
  static const ATOM clicks = [] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    // Without this style a quick second press arrives as a plain button-down message.
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = OwnWindowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    cls.lpszClassName = L"TavrelSurface";
    return RegisterClassExW(&cls);
  }();
  (void)plain;
  (void)clicks;
  return double_clicks ? L"TavrelSurface" : L"TavrelWindow";
}

void PlaceChild(HWND window, TControl& control) {
  const TRect& b = control.BoundsRect();
  SetWindowPos(window, nullptr, b.Left, b.Top, b.Width, b.Height, SWP_NOZORDER | SWP_NOACTIVATE);
  NotifyShapeChanged(control);
}

void ShowChild(HWND window, TControl& control) {
  ShowWindow(window, control.Visible() ? SW_SHOWNA : SW_HIDE);
  NotifyShapeChanged(control);
}

HWND ContainerWindow(const TControl& control) {
  // The walk starts at the control itself, so callers that want the window around a control pass
  // its parent.
  for (const TControl* c = &control; c; c = c->Parent()) {
    if (c->Peer() && c->Peer()->Handle())
      return reinterpret_cast<HWND>(c->Peer()->Handle());
  }
  return nullptr;
}

}  // namespace tavrel::win32
