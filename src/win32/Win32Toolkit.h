// The Win32 backend's toolkit: creates the peers and runs the message loop, which shows every
// message to the application's filter before the page's accelerators, dialog navigation and
// dispatch. UI thread only; the entry point owns it and it outlives the application.
#pragma once

#include "win32/Win32Compat.h"

namespace tavrel::win32 {

class Win32Toolkit final : public Toolkit {
 public:
  std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) override;
  std::unique_ptr<ControlPeer> CreatePanelPeer(TPanel& panel) override;
  std::unique_ptr<ControlPeer> CreateImagePeer(TImage& image) override;
  std::unique_ptr<ControlPeer> CreateLabelPeer(TLabel& label) override;
  std::unique_ptr<ControlPeer> CreateEditPeer(TEdit& edit) override;
  std::unique_ptr<ControlPeer> CreateButtonPeer(TButton& button) override;
  std::unique_ptr<ControlPeer> CreateCheckBoxPeer(TCheckBox& check_box) override;
  std::unique_ptr<ControlPeer> CreateListBoxPeer(TListBox& list_box) override;
  std::unique_ptr<GraphicPeer> CreateGraphicPeer(TGraphicControl& control) override;
  std::unique_ptr<BrowserPeer> CreateBrowserPeer(TWebBrowser& browser) override;
  std::unique_ptr<MenuPeer> CreateMenuPeer(TPopupMenu& menu) override;
  std::unique_ptr<TrayPeer> CreateTrayPeer(TTrayIcon& tray) override;

  void RunMessageLoop(TApplication& application) override;
  void QuitMessageLoop() override;
  void ShowException(const std::string& message) override;
  int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                 unsigned flags) override;
  void SetWaitCursor(bool on) override;
  [[noreturn]] void ExitProcess(int code) override;

  // One message through the filter, the page's accelerators, dialog navigation and dispatch.
  static void ProcessMessage(TApplication& application, MSG& msg);

 private:
  bool quit_ = false;
};

// The filter's record of a Windows message: pointer messages carry the screen point.
[[nodiscard]] TMsg ToFilterMessage(const MSG& msg);

}  // namespace tavrel::win32
