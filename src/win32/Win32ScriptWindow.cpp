// Windows a page opens (window.open, target=_blank): plain top-level windows of the program's own,
// each with a WebBrowser control under the same page rules as the program's browsers, counted
// against the rules' limit until they are destroyed. The page closes its window with
// window.close(); the player with the window's close button. Known limits: the window takes the
// system's default place and size, not the features the page asked for.
#include "win32/Win32EmbeddedBrowser.h"

#include <exdispid.h>

#include <memory>

#include "win32/Win32NavigationRequest.h"

namespace tavrel::win32 {

namespace {

LRESULT CALLBACK ScriptWindowProc(HWND window, UINT message, WPARAM w, LPARAM l);

class ScriptWindow final : public BrowserEvents {
 public:
  // The window is its own: it goes when it is destroyed.
  static ScriptWindow* Open() {
    static const ATOM atom = [] {
      WNDCLASSEXW cls{};
      cls.cbSize = sizeof cls;
      cls.lpfnWndProc = ScriptWindowProc;
      cls.hInstance = GetModuleHandleW(nullptr);
      cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
      cls.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      cls.lpszClassName = L"TavrelScriptWindow";
      return RegisterClassExW(&cls);
    }();
    (void)atom;
    auto* self = new ScriptWindow;
    const HWND window =
        CreateWindowExW(0, L"TavrelScriptWindow", L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                        nullptr, GetModuleHandleW(nullptr), self);
    if (!window) {
      // Once the window had its first message, its destruction took the object with it.
      if (!self->window_)
        delete self;
      return nullptr;
    }
    self->browser_ = std::make_unique<EmbeddedBrowser>(window, *self);
    if (!self->browser_->Web()) {
      DestroyWindow(window);
      return nullptr;
    }
    // The control's own windows come to the program's when it registers as a browser.
    self->browser_->Web()->put_RegisterAsBrowser(VARIANT_TRUE);
    ShowWindow(window, SW_SHOWNORMAL);
    return self;
  }

  // The control's dispatch for the page that opened the window; from then on the window counts
  // as open until it is destroyed. Without one the window goes at once.
  [[nodiscard]] IDispatch* HandOver() {
    IDispatch* dispatch = nullptr;
    if (FAILED(
            browser_->Web()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) ||
        !dispatch) {
      DestroyWindow(window_);
      return nullptr;
    }
    counted_ = true;
    return dispatch;
  }

  void Event(DISPID id, DISPPARAMS* params) override {
    switch (id) {
      case DISPID_WINDOWCLOSING: {
        // (IsChildWindow, Cancel): the page's window.close(). The control is in the middle of its
        // event: the window goes once it is over.
        if (VARIANT* cancel = EventArgument(params, 1);
            cancel && cancel->vt == (VT_BYREF | VT_BOOL) && cancel->pboolVal)
          *cancel->pboolVal = VARIANT_TRUE;
        PostMessageW(window_, WM_CLOSE, 0, 0);
        break;
      }
      case DISPID_TITLECHANGE:
        SetWindowTextW(window_, Wide(TextOf(EventArgument(params, 0))).c_str());
        break;
      default:
        break;
    }
  }

  bool ContextMenu(const POINT*) override { return false; }

  LRESULT HandleMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case WM_SIZE:
        if (browser_)
          browser_->Fit();
        return 0;
      case WM_NCDESTROY:
        browser_.reset();
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (counted_)
          PageGuard::WindowClosed();
        delete this;
        return DefWindowProcW(window, message, w, l);
      default:
        return DefWindowProcW(window, message, w, l);
    }
  }

  void Attach(HWND window) { window_ = window; }

 private:
  ScriptWindow() = default;
  ~ScriptWindow() = default;

  HWND window_ = nullptr;
  bool counted_ = false;
  std::unique_ptr<EmbeddedBrowser> browser_;
};

LRESULT CALLBACK ScriptWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    auto* self = static_cast<ScriptWindow*>(create->lpCreateParams);
    self->Attach(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<ScriptWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self)
    return DefWindowProcW(window, message, w, l);
  LRESULT result = 0;
  bool done = false;
  Guarded([&] {
    result = self->HandleMessage(window, message, w, l);
    done = true;
  });
  return done ? result : DefWindowProcW(window, message, w, l);
}

}  // namespace

IDispatch* OpenScriptWindow() {
  ScriptWindow* window = ScriptWindow::Open();
  return window ? window->HandOver() : nullptr;
}

}  // namespace tavrel::win32
