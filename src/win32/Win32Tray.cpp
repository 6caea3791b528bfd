// Popup menus through TrackPopupMenu and the tray icon through Shell_NotifyIcon. The icon is
// added again when the taskbar restarts ("TaskbarCreated"). Known limit: the menu's shortcut
// texts are shown after a tab, not handled (the forms' key filter handles the keys).
#include "platform/Controls.h"
#include "win32/Win32Artwork.h"
#include "win32/Win32Backend.h"

namespace tavrel::win32 {

namespace {

// Shows popup menus and keeps the tray icon, with the help of hidden windows that share one class
// and one window procedure. The creation parameter decides where a window's messages go: a tray
// peer passes itself and receives them in HandleMessage, while MessageWindow passes null and gets
// the default handling. Clicks on the icon come back to the tray peer's window as kTrayCallback. A
// menu peer borrows MessageWindow as owner and waits in Popup until the menu closes.
LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM w, LPARAM l);

HWND MakeHiddenWindow(void* owner) {
  // The static's initialiser registers the class on the first call only; registering the same name
  // again would fail.
  static const ATOM atom = [] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = HiddenWindowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"TavrelHidden";
    return RegisterClassExW(&cls);
  }();
  (void)atom;
  // A top-level window, never shown: a menu's owner must be able to become the foreground.
  return CreateWindowExW(WS_EX_TOOLWINDOW, L"TavrelHidden", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                         nullptr, GetModuleHandleW(nullptr), owner);
}

class Win32MenuPeer final : public MenuPeer {
 public:
  explicit Win32MenuPeer(TPopupMenu& menu) : menu_(menu) {}

  // Nothing to update: Popup builds the menu afresh from the items each time.
  void SyncItems() override {}

  void Popup(int screen_x, int screen_y) override {
    HMENU popup = CreatePopupMenu();
    const auto& items = menu_.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i]->Visible)
        continue;
      std::string text = items[i]->Caption;
      if (!items[i]->ShortCut.empty())
        text += "\t" + items[i]->ShortCut;
      // The id is the index in the full list plus one, because TrackPopupMenu answers 0 when
      // nothing is chosen. Hidden items still count: with the second of three hidden, the ids are
      // 1 and 3, and choosing 3 calls ItemClicked(2).
      AppendMenuW(popup, MF_STRING, i + 1, Wide(text).c_str());
    }
    HWND owner = MessageWindow();
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(owner);
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                         screen_x, screen_y, 0, owner, nullptr));
    // Goes with SetForegroundWindow above: without a message to the owner afterwards, the next
    // menu may close as soon as it opens.
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(popup);
    if (chosen > 0)
      menu_.ItemClicked(chosen - 1);
  }

 private:
  TPopupMenu& menu_;
};

class Win32TrayPeer final : public TrayPeer {
 public:
  // Creating the window already sends messages to HandleMessage, before icon_ and added_ are
  // initialised, so the handling of creation messages must not read them.
  explicit Win32TrayPeer(TTrayIcon& tray) : tray_(tray), window_(MakeHiddenWindow(this)) {}
  ~Win32TrayPeer() override {
    // Must come before DestroyWindow, since the shell knows the icon by this window.
    Remove();
    if (icon_)
      DestroyIcon(icon_);
    DestroyWindow(window_);
  }
  Win32TrayPeer(const Win32TrayPeer&) = delete;
  Win32TrayPeer& operator=(const Win32TrayPeer&) = delete;

  void SyncVisible() override {
    if (tray_.Visible())
      Add();
    else
      Remove();
  }

  bool Available() const override { return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr; }

  LRESULT HandleMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
    static const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    if (message == kTrayCallback) {
      switch (LOWORD(l)) {
        case WM_LBUTTONUP:
          tray_.Click();
          break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
          if (tray_.PopupMenu) {
            POINT at{};
            GetCursorPos(&at);
            tray_.PopupMenu->Popup(at.x, at.y);
          }
          break;
        default:
          break;
      }
      return 0;
    }
    // A restarted taskbar has lost the icon, so added_ is out of date; clearing it gets Add past
    // its early return. A hidden icon has added_ false and stays hidden.
    if (message == taskbar_created && added_) {
      added_ = false;
      Add();
      return 0;
    }
    return DefWindowProcW(window, message, w, l);
  }

 private:
  // The window and uID together identify the icon, so Add and Remove both start from this record.
  NOTIFYICONDATAW Data() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = 1;
    return data;
  }

  void Add() {
    if (added_)
      return;
    NOTIFYICONDATAW data = Data();
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallback;
    if (!icon_) {
      if (const Picture* picture = LoadPicture(tray_.Icon))
        icon_ = MakeIcon(*picture);
    }
    // The fallback is a shared system icon. It is not kept in icon_, so the destructor does not
    // destroy it.
    data.hIcon = icon_ ? icon_ : LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
    // The record starts zeroed and the limit spares the last element, so the text ends in a null
    // even if cut.
    wcsncpy(data.szTip, L"Tavrel", sizeof data.szTip / sizeof data.szTip[0] - 1);
    added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  }

  void Remove() {
    if (!added_)
      return;
    NOTIFYICONDATAW data = Data();
    Shell_NotifyIconW(NIM_DELETE, &data);
    added_ = false;
  }

  TTrayIcon& tray_;
  HWND window_;
  HICON icon_ = nullptr;
  bool added_ = false;
};

LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  // Stores the peer as soon as the window exists; a message that comes earlier finds null and gets
  // the default handling.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* tray = reinterpret_cast<Win32TrayPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!tray)
    return DefWindowProcW(window, message, w, l);
  LRESULT result = 0;
  Guarded([&] { result = tray->HandleMessage(window, message, w, l); });
  return result;
}

}  // namespace

HWND MessageWindow() {
  // Created on first use and then kept. The window belongs to the thread that makes that first
  // call.
  static HWND window = MakeHiddenWindow(nullptr);
  return window;
}

std::unique_ptr<MenuPeer> MakeMenuPeer(TPopupMenu& menu) {
  return std::make_unique<Win32MenuPeer>(menu);
}

std::unique_ptr<TrayPeer> MakeTrayPeer(TTrayIcon& tray) {
  return std::make_unique<Win32TrayPeer>(tray);
}

}  // namespace tavrel::win32
