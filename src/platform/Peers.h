// The backend's contract: the peers that mirror the forms' controls (platform/Controls.h) in a
// toolkit, and the toolkit that makes them and runs the message loop. A backend implements these;
// the forms never see a toolkit type. UI thread only; a control owns its peer and a peer never
// outlives its control.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Messages.h"

namespace tavrel {

struct TBitmap;
class TApplication;
class TControl;
class TWinControl;
class TForm;
class TPanel;
class TImage;
class TLabel;
class TEdit;
class TButton;
class TCheckBox;
class TListBox;
class TGraphicControl;
class TWebBrowser;
class TPopupMenu;
class TTrayIcon;

// The backend's side of a control. Sync* calls come after the portable state has changed.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void SyncBounds() = 0;
  virtual void SyncVisible() = 0;
  virtual void SyncText() {}
  virtual void SyncLook() {}    // colours, pictures
  virtual void Refresh() {}     // paint now
  virtual void Invalidate() {}  // paint soon
  virtual void SetFocus() {}
  virtual void SyncEnabled() {}
  [[nodiscard]] virtual WindowHandle Handle() const { return 0; }
};

// A windowless control that draws itself on its parent.
class GraphicPeer : public ControlPeer {
 public:
  // Draws the picture at (0, 0), at its own size, at once.
  virtual void DrawBitmap(const TBitmap& bitmap) = 0;
};

// A navigation's request as the page made it (method, body, extra headers), kept so that another
// browser can send it again. Opaque to the forms.
class TNavigationRequest {
 public:
  virtual ~TNavigationRequest() = default;
};
using NavigationRequestPtr = std::shared_ptr<const TNavigationRequest>;

// Result of a script: its value as text, or nothing when the script threw.
using ScriptDone = std::function<void(std::optional<std::string>)>;

class BrowserPeer : public ControlPeer {
 public:
  virtual void Navigate(const std::string& url) = 0;
  // Sends the request again to url, in this browser's top frame.
  virtual void Navigate(const std::string& url, const NavigationRequestPtr& request) = 0;
  virtual void Stop() = 0;
  [[nodiscard]] virtual bool Busy() const = 0;
  [[nodiscard]] virtual std::string LocationURL() const = 0;
  // Runs a script in the page's own world; does nothing without a document.
  virtual void ExecScript(const std::string& script) = 0;
  // Runs a script and hands its value as text to done, later, on this thread.
  virtual void Evaluate(const std::string& script, ScriptDone done) = 0;
};

class MenuPeer {
 public:
  virtual ~MenuPeer() = default;
  virtual void SyncItems() = 0;
  virtual void Popup(int screen_x, int screen_y) = 0;
};

class TrayPeer {
 public:
  virtual ~TrayPeer() = default;
  virtual void SyncVisible() = 0;
  // Whether the desktop has a notification area that can show the icon now.
  [[nodiscard]] virtual bool Available() const = 0;
};

class FormPeer : public ControlPeer {
 public:
  virtual void Minimize() = 0;
  // Lets the user move the window with the mouse from the current press.
  virtual void BeginSystemMove() = 0;
};

// Creates the backend's peers.
class Toolkit {
 public:
  virtual ~Toolkit() = default;
  virtual std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) = 0;
  virtual std::unique_ptr<ControlPeer> CreatePanelPeer(TPanel& panel) = 0;
  virtual std::unique_ptr<ControlPeer> CreateImagePeer(TImage& image) = 0;
  virtual std::unique_ptr<ControlPeer> CreateLabelPeer(TLabel& label) = 0;
  virtual std::unique_ptr<ControlPeer> CreateEditPeer(TEdit& edit) = 0;
  virtual std::unique_ptr<ControlPeer> CreateButtonPeer(TButton& button) = 0;
  virtual std::unique_ptr<ControlPeer> CreateCheckBoxPeer(TCheckBox& check_box) = 0;
  virtual std::unique_ptr<ControlPeer> CreateListBoxPeer(TListBox& list_box) = 0;
  virtual std::unique_ptr<GraphicPeer> CreateGraphicPeer(TGraphicControl& control) = 0;
  virtual std::unique_ptr<BrowserPeer> CreateBrowserPeer(TWebBrowser& browser) = 0;
  virtual std::unique_ptr<MenuPeer> CreateMenuPeer(TPopupMenu& menu) = 0;
  virtual std::unique_ptr<TrayPeer> CreateTrayPeer(TTrayIcon& tray) = 0;

  // The application's message loop.
  virtual void RunMessageLoop(TApplication& application) = 0;
  virtual void QuitMessageLoop() = 0;
  // The standard error display: a modal dialog with the message.
  virtual void ShowException(const std::string& message) = 0;
  // A modal question over the owner's window (0: none); answers IDYES or IDNO. Closing the box
  // without choosing answers IDNO.
  virtual int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                         unsigned flags) = 0;
  // The hourglass over every window of the program while on is true.
  virtual void SetWaitCursor(bool on) = 0;
  // Ends the process at once.
  virtual void ExitProcess(int code) = 0;
};

}  // namespace tavrel
