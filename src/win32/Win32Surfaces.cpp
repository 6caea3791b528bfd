// Forms and panels: surfaces of the backend's own window class that paint, double-buffered, their
// colour and their windowless controls (pictures and labels). Presses on them go to the form's hit
// test first (WM_NCHITTEST), then to the windowless control under the pointer. A see-through form
// is shaped (SetWindowRgn) to its pictures' opaque pixels and its other controls' rectangles.
#include "win32/Win32Peers.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "win32/Win32Artwork.h"

namespace tavrel::win32 {

namespace {

constexpr UINT kApplyShape = WM_APP + 2;

// Presses on a surface go to the platform layer's dispatch (platform/PointerInput.h), which finds
// the windowless control under the pointer and makes the clicks and double clicks.
class Surface : public OwnWindow {
 public:
  explicit Surface(TWinControl& control) : control_(control), presses_(control) {}
  ~Surface() override { Destroy(); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  [[nodiscard]] HWND Window() const { return window_; }

  // The surface as it is painted: colour, windowless controls, then the owner's painting.
  void PaintTo(HDC dc, const RECT& client) {
    const GdiObject<HBRUSH> brush(CreateSolidBrush(ToColorRef(control_.Color())));
    FillRect(dc, &client, brush.Get());
    for (const TControl* child : control_.Controls()) {
      if (!child->Visible())
        continue;
      if (const auto* image = dynamic_cast<const TImage*>(child))
        PaintImage(dc, *image);
      else if (const auto* label = dynamic_cast<const TLabel*>(child))
        PaintLabel(dc, *label);
    }
  }

  LRESULT HandleMessage(HWND window, UINT message, WPARAM w, LPARAM l) override {
    switch (message) {
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        const MemoryDc buffer(dc);
        const GdiObject<HBITMAP> bits(
            CreateCompatibleBitmap(dc, std::max(1L, client.right), std::max(1L, client.bottom)));
        HGDIOBJ old = SelectObject(buffer.Get(), bits.Get());
        PaintTo(buffer.Get(), client);
        BitBlt(dc, 0, 0, client.right, client.bottom, buffer.Get(), 0, 0, SRCCOPY);
        SelectObject(buffer.Get(), old);
        EndPaint(window, &ps);
        control_.Painted();
        return 0;
      }
      case WM_PRINTCLIENT: {
        RECT client;
        GetClientRect(window, &client);
        PaintTo(reinterpret_cast<HDC>(w), client);
        return 0;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        Press(message, l, PressKind::Press);
        return 0;
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK:
        // Windows sends the double click in place of the second press.
        Press(message, l, PressKind::DoubleClick);
        return 0;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        Release(message, l);
        return 0;
      case WM_CAPTURECHANGED:
        // The press ended elsewhere (the system's move loop, a menu): its release is not ours.
        pressing_ = false;
        return 0;
      default:
        return DefWindowProcW(window, message, w, l);
    }
  }

 protected:
  void Create(DWORD style, DWORD ex_style, HWND parent) {
    const TRect& b = control_.BoundsRect();
    window_ = CreateWindowExW(ex_style, OwnClass(true), Wide(control_.Caption()).c_str(), style,
                              b.Left, b.Top, b.Width, b.Height, parent, nullptr,
                              GetModuleHandleW(nullptr), static_cast<OwnWindow*>(this));
  }
  void Destroy() {
    if (!window_)
      return;
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
  }

  TWinControl& control_;
  HWND window_ = nullptr;

 private:
  void Press(UINT message, LPARAM l, PressKind kind) {
    // The capture delivers the release wherever it happens.
    SetCapture(window_);
    pressing_ = true;
    presses_.Press(ButtonOf(message), GET_X_LPARAM(l), GET_Y_LPARAM(l), kind);
  }

  void Release(UINT message, LPARAM l) {
    const bool pressed = pressing_;
    pressing_ = false;
    if (GetCapture() == window_)
      ReleaseCapture();
    if (pressed)
      presses_.Release(ButtonOf(message), GET_X_LPARAM(l), GET_Y_LPARAM(l));
  }

  WindowlessDispatch presses_;
  bool pressing_ = false;  // a press of ours holds the capture
};

class Win32FormPeer final : public FormPeer, public Surface {
 public:
  explicit Win32FormPeer(TForm& form) : Surface(form), form_(form) {
    DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_MINIMIZEBOX | WS_SYSMENU;
    DWORD ex_style = WS_EX_CONTROLPARENT;
    if (form.DialogFrame) {
      style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
      ex_style |= WS_EX_DLGMODALFRAME;
    }
    if (form.AppWindow)
      ex_style |= WS_EX_APPWINDOW;
    syncing_ = true;
    Create(style, ex_style, nullptr);
    syncing_ = false;
    if (const Picture* picture = LoadPicture(form.Icon)) {
      icon_ = MakeIcon(*picture);
      SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
      SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    }
    QueueShape();
  }
  // The window goes before the icon it shows.
  ~Win32FormPeer() override {
    Destroy();
    if (icon_)
      DestroyIcon(icon_);
  }
  Win32FormPeer(const Win32FormPeer&) = delete;
  Win32FormPeer& operator=(const Win32FormPeer&) = delete;

  void SyncBounds() override {
    const TRect& b = form_.BoundsRect();
    syncing_ = true;
    SetWindowPos(window_, nullptr, b.Left, b.Top, b.Width, b.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    syncing_ = false;
    QueueShape();
  }
  void SyncVisible() override {
    syncing_ = true;
    if (form_.Visible()) {
      QueueShape();
      ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
      SetForegroundWindow(window_);
    } else {
      ShowWindow(window_, SW_HIDE);
    }
    syncing_ = false;
  }
  void SyncText() override { SetWindowTextW(window_, Wide(form_.Caption()).c_str()); }
  void SyncLook() override { InvalidateRect(window_, nullptr, FALSE); }
  // Paints now, the skinned buttons on it too.
  void Refresh() override {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  void Invalidate() override { InvalidateRect(window_, nullptr, FALSE); }
  void SetFocus() override { ::SetFocus(window_); }
  [[nodiscard]] WindowHandle Handle() const override {
    return reinterpret_cast<WindowHandle>(window_);
  }
  void Minimize() override { ShowWindow(window_, SW_MINIMIZE); }
  void BeginSystemMove() override {
    ReleaseCapture();
    // SC_MOVE with the caption's hit code: the system's own move loop, as a caption drag.
    SendMessageW(window_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  }

  void QueueShape() {
    if (form_.TransparentColor && !shape_queued_) {
      shape_queued_ = true;
      PostMessageW(window_, kApplyShape, 0, 0);
    }
  }

  LRESULT HandleMessage(HWND window, UINT message, WPARAM w, LPARAM l) override {
    switch (message) {
      case WM_NCHITTEST: {
        const int hit = form_.HitTest(GET_X_LPARAM(l), GET_Y_LPARAM(l));
        if (hit != HTNOWHERE)
          return hit;
        return DefWindowProcW(window, message, w, l);
      }
      case WM_CLOSE:
        form_.CloseRequested();
        return 0;
      case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(l);
        info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, form_.MinWidth);
        info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, form_.MinHeight);
        return 0;
      }
      case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(l);
        if (!syncing_ && !IsIconic(window) &&
            !(pos->flags & SWP_NOSIZE && pos->flags & SWP_NOMOVE)) {
          RECT r;
          GetWindowRect(window, &r);
          form_.BoundsChangedByUser({r.left, r.top, r.right - r.left, r.bottom - r.top});
          QueueShape();
        }
        return DefWindowProcW(window, message, w, l);
      }
      case kApplyShape:
        shape_queued_ = false;
        ApplyShape();
        return 0;
      default:
        return Surface::HandleMessage(window, message, w, l);
    }
  }

 private:
  // The pictures' opaque pixels and the other controls' rectangles (platform/WindowShape.h): the
  // rest of a see-through form neither shows nor takes the mouse.
  void ApplyShape() {
    const std::vector<TRect> rects = FormShape(form_, 1, WindowPictureShapes());
    std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* region = reinterpret_cast<RGNDATA*>(data.data());
    region->rdh.dwSize = sizeof(RGNDATAHEADER);
    region->rdh.iType = RDH_RECTANGLES;
    region->rdh.nCount = static_cast<DWORD>(rects.size());
    region->rdh.nRgnSize = region->rdh.nCount * static_cast<DWORD>(sizeof(RECT));
    region->rdh.rcBound = {0, 0, form_.Width(), form_.Height()};
    auto* out = reinterpret_cast<RECT*>(region->Buffer);
    for (const TRect& r : rects)
      *out++ = {r.Left, r.Top, r.Left + r.Width, r.Top + r.Height};
    HRGN shape = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), region);
    if (!shape)
      shape = CreateRectRgn(0, 0, 0, 0);
    // The window owns the region from here on.
    SetWindowRgn(window_, shape, TRUE);
  }

  TForm& form_;
  HICON icon_ = nullptr;  // the form's icon, or the desktop's default when null
  bool syncing_ = false;
  bool shape_queued_ = false;
};

class Win32PanelPeer final : public ControlPeer, public Surface {
 public:
  explicit Win32PanelPeer(TPanel& panel) : Surface(panel) {
    Create(WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (panel.Visible() ? WS_VISIBLE : 0),
           WS_EX_CONTROLPARENT, ContainerWindow(*panel.Parent()));
  }
  void SyncBounds() override { PlaceChild(window_, control_); }
  void SyncVisible() override { ShowChild(window_, control_); }
  void SyncLook() override { InvalidateRect(window_, nullptr, FALSE); }
  // Paints now, the skinned buttons on it too.
  void Refresh() override {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  void Invalidate() override { InvalidateRect(window_, nullptr, FALSE); }
  [[nodiscard]] WindowHandle Handle() const override {
    return reinterpret_cast<WindowHandle>(window_);
  }
};

}  // namespace

void NotifyShapeChanged(TControl& control) {
  TForm* form = control.OwnerForm();
  if (form && form->Peer())
    if (auto* peer = dynamic_cast<Win32FormPeer*>(form->Peer()))
      peer->QueueShape();
}

std::unique_ptr<FormPeer> MakeFormPeer(TForm& form) {
  return std::make_unique<Win32FormPeer>(form);
}
std::unique_ptr<ControlPeer> MakePanelPeer(TPanel& panel) {
  return std::make_unique<Win32PanelPeer>(panel);
}

}  // namespace tavrel::win32
