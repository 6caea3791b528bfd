// Forms and controls as Win32 windows. Forms and panels are surfaces of the backend's own window
// class that paint, double-buffered, their colour and their windowless controls (pictures and
// labels); presses on them go to the form's hit test first (WM_NCHITTEST), then to the windowless
// control under the pointer. Skinned buttons are child windows that draw their parent's surface
// under their picture. A see-through form is shaped (SetWindowRgn) to its pictures' opaque pixels
// and its other controls' rectangles. Edit boxes, buttons, check and list boxes are the system's.
// One file, as the surfaces, the windowless controls and the shape are one mechanism.
// The platform layer's headers before the Windows ones (see Win32Compat.h).
#include "win32/Win32Backend.h"

#include <windowsx.h>

#include <map>

#include "win32/Win32Artwork.h"

namespace tavrel::win32 {

namespace {

constexpr UINT kApplyShape = WM_APP + 2;
constexpr const wchar_t* kCommandProp = L"TavrelCommand";

HFONT FontOfHeight(int height) {
  static std::map<int, HFONT> fonts;
  HFONT& font = fonts[height];
  if (!font)
    font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  return font;
}

COLORREF ToColorRef(TColor color) {
  return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

// The button of a pointer message, numbered as the platform layer's pointer input numbers them.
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

// A window of the backend's own classes; its window procedure reaches the peer through the
// window's user data.
class OwnWindow {
 public:
  virtual ~OwnWindow() = default;
  virtual LRESULT Handle(HWND window, UINT message, WPARAM w, LPARAM l) = 0;
};

// The system controls report to their parent; the parent hands the notification on.
class CommandTarget {
 public:
  virtual void Command(WORD code) = 0;

 protected:
  ~CommandTarget() = default;
};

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
    result = peer->Handle(window, message, w, l);
    done = true;
  });
  return done ? result : DefWindowProcW(window, message, w, l);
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

void NotifyShapeChanged(TControl& control);

// Keeps a child window in step with its control's bounds and visibility.
void PlaceChild(HWND window, const TControl& control) {
  const TRect& b = control.BoundsRect();
  SetWindowPos(window, nullptr, b.Left, b.Top, b.Width, b.Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowChild(HWND window, const TControl& control) {
  ShowWindow(window, control.Visible() ? SW_SHOWNA : SW_HIDE);
}

// --- Windowless controls ------------------------------------------------------------------------

// Pictures and labels have no window: their container paints them and takes their presses.
class WindowlessPeer : public ControlPeer {
 public:
  explicit WindowlessPeer(TControl& control) : control_(control) {}
  void SyncBounds() override {
    InvalidateContainer();
    NotifyShapeChanged(control_);
  }
  void SyncVisible() override {
    InvalidateContainer();
    NotifyShapeChanged(control_);
  }
  void SyncText() override { InvalidateContainer(); }
  void SyncLook() override {
    InvalidateContainer();
    NotifyShapeChanged(control_);
  }
  void Invalidate() override { InvalidateContainer(); }
  void Refresh() override {
    InvalidateContainer();
    if (HWND container = ContainerWindow(control_))
      UpdateWindow(container);
  }

 private:
  void InvalidateContainer() {
    if (HWND container = ContainerWindow(control_))
      InvalidateRect(container, nullptr, FALSE);
  }
  TControl& control_;
};

void PaintImage(HDC dc, const TImage& image) {
  const Picture* picture = LoadPicture(image.Picture());
  if (!picture)
    return;
  const TRect& b = image.BoundsRect();
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, b.Left, b.Top, b.Left + b.Width, b.Top + b.Height);
  if (image.Stretch)
    DrawPicture(dc, *picture, b.Left, b.Top, b.Width, b.Height);
  else
    DrawPicture(dc, *picture, b.Left, b.Top, picture->Width, picture->Height);
  RestoreDC(dc, saved);
}

void PaintLabel(HDC dc, const TLabel& label) {
  const TRect& b = label.BoundsRect();
  RECT rect{b.Left, b.Top, b.Left + b.Width, b.Top + b.Height};
  if (!label.Transparent) {
    HBRUSH brush = CreateSolidBrush(ToColorRef(label.Color()));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  }
  HGDIOBJ old = SelectObject(dc, FontOfHeight(label.FontHeight));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ToColorRef(label.FontColor));
  const std::wstring text = Wide(label.Caption());
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
            (label.WordWrap ? DT_WORDBREAK : DT_SINGLELINE) | DT_NOPREFIX);
  SelectObject(dc, old);
}

// --- Surfaces: forms and panels -----------------------------------------------------------------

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
    HBRUSH brush = CreateSolidBrush(ToColorRef(control_.Color()));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    for (const TControl* child : control_.Controls()) {
      if (!child->Visible())
        continue;
      if (const auto* image = dynamic_cast<const TImage*>(child))
        PaintImage(dc, *image);
      else if (const auto* label = dynamic_cast<const TLabel*>(child))
        PaintLabel(dc, *label);
    }
  }

  LRESULT Handle(HWND window, UINT message, WPARAM w, LPARAM l) override {
    switch (message) {
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        HDC buffer = CreateCompatibleDC(dc);
        HBITMAP bits =
            CreateCompatibleBitmap(dc, std::max(1L, client.right), std::max(1L, client.bottom));
        HGDIOBJ old = SelectObject(buffer, bits);
        PaintTo(buffer, client);
        BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
        SelectObject(buffer, old);
        DeleteObject(bits);
        DeleteDC(buffer);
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

  LRESULT Handle(HWND window, UINT message, WPARAM w, LPARAM l) override {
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
        return Surface::Handle(window, message, w, l);
    }
  }

 private:
  // The pictures' opaque pixels and the other controls' rectangles: the rest of a see-through
  // form neither shows nor takes the mouse.
  void ApplyShape() {
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    for (const TControl* child : form_.Controls()) {
      if (!child->Visible())
        continue;
      const TRect& b = child->BoundsRect();
      HRGN part = nullptr;
      const auto* image = dynamic_cast<const TImage*>(child);
      const Picture* picture = image ? LoadPicture(image->Picture()) : nullptr;
      if (picture && !image->Stretch) {
        part = OpaqueRegion(*picture);
        OffsetRgn(part, b.Left, b.Top);
        HRGN bounds = CreateRectRgn(b.Left, b.Top, b.Left + b.Width, b.Top + b.Height);
        CombineRgn(part, part, bounds, RGN_AND);
        DeleteObject(bounds);
      } else {
        part = CreateRectRgn(b.Left, b.Top, b.Left + b.Width, b.Top + b.Height);
      }
      CombineRgn(shape, shape, part, RGN_OR);
      DeleteObject(part);
    }
    HRGN client = CreateRectRgn(0, 0, form_.Width(), form_.Height());
    CombineRgn(shape, shape, client, RGN_AND);
    DeleteObject(client);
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
  void SyncBounds() override {
    PlaceChild(window_, control_);
    NotifyShapeChanged(control_);
  }
  void SyncVisible() override {
    ShowChild(window_, control_);
    NotifyShapeChanged(control_);
  }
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

void NotifyShapeChanged(TControl& control) {
  TForm* form = control.OwnerForm();
  if (form && form->Peer())
    if (auto* peer = dynamic_cast<Win32FormPeer*>(form->Peer()))
      peer->QueueShape();
}

// --- Skinned buttons ----------------------------------------------------------------------------

class Win32GraphicPeer final : public GraphicPeer, public OwnWindow {
 public:
  explicit Win32GraphicPeer(TGraphicControl& control) : control_(control) {
    const TRect& b = control.BoundsRect();
    window_ = CreateWindowExW(0, OwnClass(false), L"",
                              WS_CHILD | WS_CLIPSIBLINGS | (control.Visible() ? WS_VISIBLE : 0),
                              b.Left, b.Top, b.Width, b.Height, ContainerWindow(*control.Parent()),
                              nullptr, GetModuleHandleW(nullptr), static_cast<OwnWindow*>(this));
    // Above the surface's own painting and before later siblings, as designed.
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  ~Win32GraphicPeer() override {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  Win32GraphicPeer(const Win32GraphicPeer&) = delete;
  Win32GraphicPeer& operator=(const Win32GraphicPeer&) = delete;

  void SyncBounds() override {
    PlaceChild(window_, control_);
    NotifyShapeChanged(control_);
  }
  void SyncVisible() override {
    ShowChild(window_, control_);
    NotifyShapeChanged(control_);
  }
  void Invalidate() override { InvalidateRect(window_, nullptr, FALSE); }
  // Paints now, the skinned buttons on it too.
  void Refresh() override {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  [[nodiscard]] WindowHandle Handle() const override {
    return reinterpret_cast<WindowHandle>(window_);
  }

  void DrawBitmap(const TBitmap& bitmap) override {
    last_drawn_ = bitmap.Resource;
    if (paint_dc_) {
      Draw(paint_dc_, bitmap);
      return;
    }
    HDC dc = GetDC(window_);
    Draw(dc, bitmap);
    ReleaseDC(window_, dc);
  }

  // The resource last drawn, for tests.
  [[nodiscard]] const std::string& LastDrawn() const { return last_drawn_; }

  LRESULT Handle(HWND window, UINT message, WPARAM w, LPARAM l) override {
    switch (message) {
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        paint_dc_ = BeginPaint(window, &ps);
        control_.Paint();
        paint_dc_ = nullptr;
        EndPaint(window, &ps);
        return 0;
      }
      case WM_MOUSEMOVE:
        if (!inside_) {
          inside_ = true;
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
    HDC buffer = CreateCompatibleDC(dc);
    HBITMAP bits =
        CreateCompatibleBitmap(dc, std::max(1L, client.right), std::max(1L, client.bottom));
    HGDIOBJ old = SelectObject(buffer, bits);
    POINT origin{0, 0};
    MapWindowPoints(window_, GetParent(window_), &origin, 1);
    SetViewportOrgEx(buffer, -origin.x, -origin.y, nullptr);
    SendMessageW(GetParent(window_), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(buffer), PRF_CLIENT);
    SetViewportOrgEx(buffer, 0, 0, nullptr);
    if (const Picture* picture = LoadPicture(bitmap))
      DrawPicture(buffer, *picture, 0, 0, picture->Width, picture->Height);
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
    SelectObject(buffer, old);
    DeleteObject(bits);
    DeleteDC(buffer);
  }

  TGraphicControl& control_;
  HWND window_ = nullptr;
  HDC paint_dc_ = nullptr;
  bool inside_ = false;
  std::string last_drawn_;
};

// --- The system's controls ----------------------------------------------------------------------

class SystemControlPeer : public ControlPeer, public CommandTarget {
 public:
  SystemControlPeer(TControl& control, const wchar_t* window_class, DWORD style, DWORD ex_style,
                    int font_height)
      : control_(control) {
    const TRect& b = control.BoundsRect();
    window_ =
        CreateWindowExW(ex_style, window_class, Wide(control.Caption()).c_str(),
                        WS_CHILD | WS_CLIPSIBLINGS | (control.Visible() ? WS_VISIBLE : 0) | style,
                        b.Left, b.Top, b.Width, b.Height, ContainerWindow(*control.Parent()),
                        nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(FontOfHeight(font_height)), FALSE);
    SetPropW(window_, kCommandProp, static_cast<CommandTarget*>(this));
    EnableWindow(window_, control.Enabled());
  }
  ~SystemControlPeer() override {
    RemovePropW(window_, kCommandProp);
    DestroyWindow(window_);
  }
  SystemControlPeer(const SystemControlPeer&) = delete;
  SystemControlPeer& operator=(const SystemControlPeer&) = delete;

  void SyncBounds() override {
    PlaceChild(window_, control_);
    NotifyShapeChanged(control_);
  }
  void SyncVisible() override {
    ShowChild(window_, control_);
    NotifyShapeChanged(control_);
  }
  void SyncText() override {
    syncing_ = true;
    SetWindowTextW(window_, Wide(control_.Caption()).c_str());
    syncing_ = false;
  }
  void SyncEnabled() override { EnableWindow(window_, control_.Enabled()); }
  void SetFocus() override { ::SetFocus(window_); }
  [[nodiscard]] WindowHandle Handle() const override {
    return reinterpret_cast<WindowHandle>(window_);
  }

 protected:
  [[nodiscard]] std::string Text() const {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
    return Utf8(text);
  }

  TControl& control_;
  HWND window_ = nullptr;
  bool syncing_ = false;
};

class Win32EditPeer final : public SystemControlPeer {
 public:
  explicit Win32EditPeer(TEdit& edit)
      : SystemControlPeer(edit, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                          edit.FontHeight) {}
  void Command(WORD code) override {
    if (code == EN_CHANGE && !syncing_)
      control_.TextEditedByUser(Text());
    else if (code == EN_SETFOCUS)
      control_.Enter();
  }
};

class Win32ButtonPeer final : public SystemControlPeer {
 public:
  explicit Win32ButtonPeer(TButton& button)
      : SystemControlPeer(button, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, button.FontHeight) {}
  void Command(WORD code) override {
    if (code == BN_CLICKED)
      control_.Click();
  }
};

class Win32CheckBoxPeer final : public SystemControlPeer {
 public:
  explicit Win32CheckBoxPeer(TCheckBox& box)
      : SystemControlPeer(box, L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, box.FontHeight),
        box_(box) {
    SyncLook();
  }
  void SyncLook() override {
    SendMessageW(window_, BM_SETCHECK, box_.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void Command(WORD code) override {
    if (code != BN_CLICKED)
      return;
    box_.CheckedByUser(SendMessageW(window_, BM_GETCHECK, 0, 0) == BST_CHECKED);
    control_.Click();
  }

 private:
  TCheckBox& box_;
};

class Win32ListBoxPeer final : public SystemControlPeer {
 public:
  explicit Win32ListBoxPeer(TListBox& list)
      : SystemControlPeer(list, L"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOSEL,
                          WS_EX_CLIENTEDGE, list.FontHeight),
        list_(list) {
    SyncText();
  }
  void SyncText() override {
    SendMessageW(window_, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : list_.Items())
      SendMessageW(window_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(line).c_str()));
  }
  void Command(WORD) override {}

 private:
  TListBox& list_;
};

}  // namespace

HWND ContainerWindow(const TControl& control) {
  for (const TControl* c = &control; c; c = c->Parent()) {
    if (c->Peer() && c->Peer()->Handle())
      return reinterpret_cast<HWND>(c->Peer()->Handle());
  }
  return nullptr;
}

std::unique_ptr<FormPeer> MakeFormPeer(TForm& form) {
  return std::make_unique<Win32FormPeer>(form);
}
std::unique_ptr<ControlPeer> MakePanelPeer(TPanel& panel) {
  return std::make_unique<Win32PanelPeer>(panel);
}
std::unique_ptr<ControlPeer> MakeImagePeer(TImage& image) {
  return std::make_unique<WindowlessPeer>(image);
}
std::unique_ptr<ControlPeer> MakeLabelPeer(TLabel& label) {
  return std::make_unique<WindowlessPeer>(label);
}
std::unique_ptr<ControlPeer> MakeEditPeer(TEdit& edit) {
  return std::make_unique<Win32EditPeer>(edit);
}
std::unique_ptr<ControlPeer> MakeButtonPeer(TButton& button) {
  return std::make_unique<Win32ButtonPeer>(button);
}
std::unique_ptr<ControlPeer> MakeCheckBoxPeer(TCheckBox& check_box) {
  return std::make_unique<Win32CheckBoxPeer>(check_box);
}
std::unique_ptr<ControlPeer> MakeListBoxPeer(TListBox& list_box) {
  return std::make_unique<Win32ListBoxPeer>(list_box);
}
std::unique_ptr<GraphicPeer> MakeGraphicPeer(TGraphicControl& control) {
  return std::make_unique<Win32GraphicPeer>(control);
}

}  // namespace tavrel::win32
