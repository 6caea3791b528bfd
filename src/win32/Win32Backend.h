// What the Win32 backend's files share: the peers' factories and the guard that keeps exceptions
// out of Windows' callbacks. The window classes are in Win32Peers.h.
#pragma once

#include "win32/Win32Compat.h"

#include <memory>

namespace tavrel::win32 {

// Messages of the backend's own.
inline constexpr UINT kTrayCallback = WM_APP + 1;

// Runs work; an exception stops at this frame, as Windows' callbacks must not see one.
template <typename F>
void Guarded(F&& work) noexcept {
  try {
    work();
  } catch (...) {
  }
}

std::unique_ptr<FormPeer> MakeFormPeer(TForm& form);
std::unique_ptr<ControlPeer> MakePanelPeer(TPanel& panel);
std::unique_ptr<ControlPeer> MakeImagePeer(TImage& image);
std::unique_ptr<ControlPeer> MakeLabelPeer(TLabel& label);
std::unique_ptr<ControlPeer> MakeEditPeer(TEdit& edit);
std::unique_ptr<ControlPeer> MakeButtonPeer(TButton& button);
std::unique_ptr<ControlPeer> MakeCheckBoxPeer(TCheckBox& check_box);
std::unique_ptr<ControlPeer> MakeListBoxPeer(TListBox& list_box);
std::unique_ptr<GraphicPeer> MakeGraphicPeer(TGraphicControl& control);
std::unique_ptr<BrowserPeer> MakeBrowserPeer(TWebBrowser& browser);
std::unique_ptr<MenuPeer> MakeMenuPeer(TPopupMenu& menu);
std::unique_ptr<TrayPeer> MakeTrayPeer(TTrayIcon& tray);

// The window that holds a control's child windows: the control's own, or its parent's.
[[nodiscard]] HWND ContainerWindow(const TControl& control);

// A hidden window of the program's that owns popup menus and takes the tray's messages.
[[nodiscard]] HWND MessageWindow();

// The browser whose page holds the window, if any: it sees key messages first, as its page's
// accelerators (IOleInPlaceActiveObject::TranslateAccelerator). True when it used the message.
// Only the keys a page needs get there (platform/Keys.h).
[[nodiscard]] bool BrowserTranslateAccelerator(MSG& msg);
// A message the loop takes from the queue and the filter lets through: the browsers' pages learn
// of the player's presses and keys.
void BrowserInput(const MSG& msg);

}  // namespace tavrel::win32
