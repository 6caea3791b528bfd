// The skinned button's peer (a graphic control): a child window of the backend's own class that
// draws its parent's surface under its picture, off screen, and takes its own crossings and
// presses, the release through the capture.
#include "win32/Win32Peers.h"

#include <windowsx.h>

#include <algorithm>

#include "win32/Win32Artwork.h"

namespace tavrel::win32 {

namespace {

// Gives a graphic control its own child window and turns that window's messages into calls on the
// control. WM_PAINT leads to the control's Paint, and paint_dc_ tells DrawBitmap whether it runs
// inside that paint. Mouse messages become enter, leave, down and up calls, with inside_ keeping
// it to one enter per stay. The control is held by reference and must outlive the peer.
class Win32GraphicPeer final : public GraphicPeer, public OwnWindow {
 public:
  explicit Win32GraphicPeer(TGraphicControl& control) : control_(control) {
    const TRect& b = control.BoundsRect();
    // The cast to OwnWindow matters: with two bases that part can lie at another address than
    // this, and the window procedure reads the raw pointer back as an OwnWindow.
    window_ = CreateWindowExW(0, OwnClass(false), L"",
                              WS_CHILD | WS_CLIPSIBLINGS | (control.Visible() ? WS_VISIBLE : 0),
                              b.Left, b.Top, b.Width, b.Height, ContainerWindow(*control.Parent()),
                              nullptr, GetModuleHandleW(nullptr), static_cast<OwnWindow*>(this));
    // Above the surface's own painting and before later siblings, as designed.
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  ~Win32GraphicPeer() override {
    // Cleared first, so that the messages DestroyWindow sends get the default handling instead of
    // reaching a half-destroyed peer.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  Win32GraphicPeer(const Win32GraphicPeer&) = delete;
  Win32GraphicPeer& operator=(const Win32GraphicPeer&) = delete;

  void SyncBounds() override { PlaceChild(window_, control_); }
  void SyncVisible() override { ShowChild(window_, control_); }
  void Invalidate() override { InvalidateRect(window_, nullptr, FALSE); }
  // Paints now, the skinned buttons on it too.
  void Refresh() override {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  [[nodiscard]] WindowHandle Handle() const override {
    return reinterpret_cast<WindowHandle>(window_);
  }

  void DrawBitmap(const TBitmap& bitmap) override {
    if (paint_dc_) {
      Draw(paint_dc_, bitmap);
      return;
    }
    HDC dc = GetDC(window_);
    Draw(dc, bitmap);
    ReleaseDC(window_, dc);
  }

  LRESULT HandleMessage(HWND window, UINT message, WPARAM w, LPARAM l) override {
    switch (message) {
      case WM_ERASEBKGND:
        // Reports the background as erased; Draw covers the whole client area, and erasing first
        // would flicker.
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        paint_dc_ = BeginPaint(window, &ps);
        control_.Paint();
        // Cleared before EndPaint, after which the DC is no longer valid.
        paint_dc_ = nullptr;
        EndPaint(window, &ps);
        return 0;
      }
      case WM_MOUSEMOVE:
        if (!inside_) {
          inside_ = true;
          // A leave request serves only once, so each entry makes a new one.
          TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
          TrackMouseEvent(&track);
          control_.MouseEnter();
        }
        return 0;
      case WM_MOUSELEAVE:
        inside_ = false;
        control_.MouseLeave();
        return 0;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // The capture delivers the release wherever it happens.
        SetCapture(window);
        control_.MouseDown(MouseButtonOf(ButtonOf(message)), GET_X_LPARAM(l), GET_Y_LPARAM(l));
        return 0;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        if (GetCapture() == window)
          ReleaseCapture();
        // The coordinates are signed: under capture, a release five pixels left of the window
        // gives x = -5.
        control_.MouseUp(MouseButtonOf(ButtonOf(message)), GET_X_LPARAM(l), GET_Y_LPARAM(l));
        return 0;
      default:
        return DefWindowProcW(window, message, w, l);
    }
  }

 private:
  // The parent's surface under the button, then the picture with its alpha, off screen.
  void Draw(HDC dc, const TBitmap& bitmap) {
    RECT client;
    GetClientRect(window_, &client);
    const MemoryDc buffer(dc);
    // Made from the target DC, since a fresh memory DC holds a monochrome bitmap and would yield
    // another. An empty client area still gets one pixel each way.
    const GdiObject<HBITMAP> bits(
        CreateCompatibleBitmap(dc, std::max(1L, client.right), std::max(1L, client.bottom)));
    HGDIOBJ old = SelectObject(buffer.Get(), bits.Get());
    POINT origin{0, 0};
    MapWindowPoints(window_, GetParent(window_), &origin, 1);
    // With the button at (40, 25) in its parent, the origin becomes (-40, -25): the parent paints
    // in its own coordinates and the part behind the button lands at (0, 0).
    SetViewportOrgEx(buffer.Get(), -origin.x, -origin.y, nullptr);
    SendMessageW(GetParent(window_), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(buffer.Get()),
                 PRF_CLIENT);
    // Back to the button's own coordinates for the picture and the copy.
    SetViewportOrgEx(buffer.Get(), 0, 0, nullptr);
    if (const Picture* picture = LoadPicture(bitmap))
      DrawPicture(buffer.Get(), *picture, 0, 0, picture->Width, picture->Height);
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer.Get(), 0, 0, SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // before bits is destroyed.
    SelectObject(buffer.Get(), old);
  }

  TGraphicControl& control_;
  HWND window_ = nullptr;
  HDC paint_dc_ = nullptr;
  bool inside_ = false;
};

}  // namespace

std::unique_ptr<GraphicPeer> MakeGraphicPeer(TGraphicControl& control) {
  return std::make_unique<Win32GraphicPeer>(control);
}

}  // namespace tavrel::win32
