// The GTK backend's toolkit: creates the peers, runs GTK's main loop and passes every event
// through the application's message filter first. UI thread only; the entry point owns it and it
// outlives the application.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/PointerInput.h"

namespace tavrel::gtk {

class GtkToolkit final : public Toolkit {
 public:
  GtkToolkit() = default;
  ~GtkToolkit() override;
  GtkToolkit(const GtkToolkit&) = delete;
  GtkToolkit& operator=(const GtkToolkit&) = delete;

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
  void SetWaitCursor(bool on) override;
  int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                 unsigned flags) override;
  [[noreturn]] void ExitProcess(int code) override;

 private:
  // Every event passes here before GTK dispatches it.
  static void HandleEvent(GdkEvent* event, gpointer data);
  bool CountPress(const GdkEventButton& press);

  bool quit_requested_ = false;
  TApplication* application_ = nullptr;  // whose loop runs
  DoubleClickCounter clicks_;            // every press of the program, as GDK counts them
};

// The message record of an event, if the event is one the filter is shown.
[[nodiscard]] std::optional<TMsg> TranslateEvent(const GdkEvent* event);
// The project's key code for a key event; 0 for keys it does not name.
[[nodiscard]] int VirtualKeyOf(const GdkEventKey* key);

// Whether this press is the second of a double click: GTK then reports the double click after
// it, which stands in place of the press.
[[nodiscard]] bool EndsDoubleClick(const GdkEventButton* press);

// A press or release on a container's own surface, handed to the dispatch that makes the
// windowless controls' events of it.
void ForwardPress(WindowlessDispatch& dispatch, const GdkEventButton* event);
void ForwardRelease(WindowlessDispatch& dispatch, const GdkEventButton* event);

// Whether a key is down, as of the event being filtered, or now outside of filtering.
[[nodiscard]] bool KeyDown(int virtual_key);

// Passes a message the backend makes itself (such as a context-menu request) through the
// application's filter; true when the filter handled it.
[[nodiscard]] bool FilterBackendMessage(TApplication& application, TMsg& msg) noexcept;

// The standard error display: a modal error dialog with the message.
void ShowErrorDialog(const std::string& message) noexcept;

}  // namespace tavrel::gtk
