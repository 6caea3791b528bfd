// What the control peers of the Win32 backend share: the backend's own window classes and their
// window procedure, the fonts and colours of the design, and keeping a child window in step with
// its control.
#pragma once

// The platform layer's headers before the Windows ones (see Win32Compat.h).
#include "win32/Win32Backend.h"

namespace tavrel::win32 {

// The window property that leads from a system control to the peer it reports to.
inline constexpr const wchar_t* kCommandProp = L"TavrelCommand";

// A window of the backend's own classes; its window procedure reaches the peer through the
// window's user data.
class OwnWindow {
 public:
  virtual ~OwnWindow() = default;
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM w, LPARAM l) = 0;
};

// The system controls report to their parent; the parent hands the notification on.
class CommandTarget {
 public:
  virtual void Command(WORD code) = 0;

 protected:
  ~CommandTarget() = default;
};

// The class of the backend's own windows; with double clicks for the surfaces.
[[nodiscard]] const wchar_t* OwnClass(bool double_clicks);

// The design's font (Tahoma) of a pixel height, made once and kept.
[[nodiscard]] HFONT FontOfHeight(int height);

[[nodiscard]] COLORREF ToColorRef(TColor color);

// The button of a pointer message, numbered as the platform layer's pointer input numbers them.
[[nodiscard]] unsigned ButtonOf(UINT message);

// Keeps a child window in step with its control's bounds and visibility; the shape of a
// see-through form follows.
void PlaceChild(HWND window, TControl& control);
void ShowChild(HWND window, TControl& control);

// A control of a see-through form changed where or whether it shows: the form's shape follows.
void NotifyShapeChanged(TControl& control);

// The windowless controls, as their container paints them (Win32Windowless.cpp).
void PaintImage(HDC dc, const TImage& image);
void PaintLabel(HDC dc, const TLabel& label);

}  // namespace tavrel::win32
