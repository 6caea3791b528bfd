// The Win32 toolkit and its message loop.
#include "win32/Win32Toolkit.h"

#include "win32/Win32Backend.h"

namespace tavrel::win32 {

// Passes each request for a peer to the Make function of its kind, and runs the UI thread's
// messages. RunMessageLoop hands them one at a time to ProcessMessage, where a step that takes a
// message ends its path, so only what is left gets dispatched. QuitMessageLoop ends the loop both
// by a flag and by a posted message.
std::unique_ptr<FormPeer> Win32Toolkit::CreateFormPeer(TForm& form) {
  return MakeFormPeer(form);
}
std::unique_ptr<ControlPeer> Win32Toolkit::CreatePanelPeer(TPanel& panel) {
  return MakePanelPeer(panel);
}
std::unique_ptr<ControlPeer> Win32Toolkit::CreateImagePeer(TImage& image) {
  return MakeImagePeer(image);
}
std::unique_ptr<ControlPeer> Win32Toolkit::CreateLabelPeer(TLabel& label) {
  return MakeLabelPeer(label);
}
std::unique_ptr<ControlPeer> Win32Toolkit::CreateEditPeer(TEdit& edit) {
  return MakeEditPeer(edit);
}
std::unique_ptr<ControlPeer> Win32Toolkit::CreateButtonPeer(TButton& button) {
  return MakeButtonPeer(button);
}
std::unique_ptr<ControlPeer> Win32Toolkit::CreateCheckBoxPeer(TCheckBox& check_box) {
  return MakeCheckBoxPeer(check_box);
}
std::unique_ptr<ControlPeer> Win32Toolkit::CreateListBoxPeer(TListBox& list_box) {
  return MakeListBoxPeer(list_box);
}
std::unique_ptr<GraphicPeer> Win32Toolkit::CreateGraphicPeer(TGraphicControl& control) {
  return MakeGraphicPeer(control);
}
std::unique_ptr<BrowserPeer> Win32Toolkit::CreateBrowserPeer(TWebBrowser& browser) {
  return MakeBrowserPeer(browser);
}
std::unique_ptr<MenuPeer> Win32Toolkit::CreateMenuPeer(TPopupMenu& menu) {
  return MakeMenuPeer(menu);
}
std::unique_ptr<TrayPeer> Win32Toolkit::CreateTrayPeer(TTrayIcon& tray) {
  return MakeTrayPeer(tray);
}

TMsg ToFilterMessage(const MSG& msg) {
  TMsg record;
  record.hwnd = reinterpret_cast<WindowHandle>(msg.hwnd);
  record.message = msg.message;
  record.wParam = msg.wParam;
  record.lParam = msg.lParam;
  // Client-area pointer messages carry the window's point; the filter sees the screen's.
  if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEWHEEL &&
      msg.message != WM_MOUSEHWHEEL) {
    // The halves are read as signed, since a captured pointer can be left of or above the client
    // area: 0xFFFF is -1, not 65535. With the client area at screen (100, 200), client (-1, 5)
    // becomes (99, 205). Wheel messages are excluded above because they already carry a screen
    // point. Only the record changes; msg keeps its client point for dispatch.
    POINT at{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    ClientToScreen(msg.hwnd, &at);
    record.lParam = PointParam(at.x, at.y);
  }
  return record;
}

void Win32Toolkit::ProcessMessage(TApplication& application, MSG& msg) {
  TMsg record = ToFilterMessage(msg);
  bool handled = false;
  Guarded([&] { handled = application.FilterMessage(record); });
  if (handled)
    return;
  BrowserInput(msg);
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
    // Asked before dialog navigation, which would otherwise take keys such as Tab before the page
    // could use them.
    if (BrowserTranslateAccelerator(msg))
      return;
    // Tab and arrow navigation between a form's edit boxes and buttons.
    HWND top = GetAncestor(msg.hwnd, GA_ROOT);
    // When it answers true, IsDialogMessageW has already translated and dispatched the message;
    // going on would deliver it twice.
    if (top && IsDialogMessageW(top, &msg))
      return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Win32Toolkit::RunMessageLoop(TApplication& application) {
  quit_ = false;
  MSG msg;
  // GetMessageW answers 0 for WM_QUIT and -1 for an error, so the comparison ends the loop on
  // both; a plain truth test would carry on after an error.
  while (!quit_ && GetMessageW(&msg, nullptr, 0, 0) > 0)
    ProcessMessage(application, msg);
}

void Win32Toolkit::QuitMessageLoop() {
  // The flag stops RunMessageLoop after the message in hand; WM_QUIT also ends a modal loop
  // running inside it, such as a message box's, which does not look at the flag.
  quit_ = true;
  PostQuitMessage(0);
}

void Win32Toolkit::ShowException(const std::string& message) {
  MessageBoxW(nullptr, Wide(message).c_str(), L"Tavrel", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

int Win32Toolkit::MessageBox(WindowHandle owner, const std::string& text,
                             const std::string& caption, unsigned flags) {
  const int answer =
      MessageBoxW(reinterpret_cast<HWND>(owner), Wide(text).c_str(), Wide(caption).c_str(), flags);
  // Every answer but Yes becomes IDNO, including OK, Cancel and the 0 of a box that could not be
  // shown.
  return answer == IDYES ? IDYES : IDNO;
}

void Win32Toolkit::SetWaitCursor(bool on) {
  SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW));
}

void Win32Toolkit::ExitProcess(int code) {
  ::ExitProcess(static_cast<UINT>(code));
}

}  // namespace tavrel::win32
