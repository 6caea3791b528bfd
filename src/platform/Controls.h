// The forms' API: the retained model of the windows (forms, panels, pictures, labels, edit boxes,
// buttons, skinned buttons, browsers, menus and the tray icon). A control keeps its state (bounds,
// visibility, caption) here, in portable code; its peer in the backend (platform/Peers.h) mirrors
// it, and the backend raises the control's events through the entry points marked "raised by the
// backend".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/Peers.h"
#include "platform/Services.h"

namespace tavrel {

class TApplication;

using TColor = std::uint32_t;  // 0xRRGGBB
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x800000;
inline constexpr TColor clBlue = 0x0000FF;
inline constexpr TColor clCream = 0xFFFBF0;
// The desktop's colours, as the classic theme has them.
inline constexpr TColor clActiveCaption = 0x99B4D1;
inline constexpr TColor clBtnText = 0x000000;
inline constexpr TColor clInfoBk = 0xFFFFE1;
inline constexpr TColor clInfoText = 0x000000;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A picture from the program's resources. Copying it copies the picture.
struct TBitmap {
  std::string Resource;  // resource path, empty for an empty picture
  int Width = 0;
  int Height = 0;
  [[nodiscard]] bool Empty() const { return Width <= 0 || Height <= 0; }
  friend bool operator==(const TBitmap&, const TBitmap&) = default;
};

struct TPadding {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

class TControl {
 public:
  TControl(TWinControl* parent, std::string name);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  [[nodiscard]] const std::string& Name() const { return name_; }
  [[nodiscard]] TWinControl* Parent() const { return parent_; }
  [[nodiscard]] TForm* OwnerForm();

  [[nodiscard]] int Left() const { return bounds_.Left; }
  [[nodiscard]] int Top() const { return bounds_.Top; }
  [[nodiscard]] int Width() const { return bounds_.Width; }
  [[nodiscard]] int Height() const { return bounds_.Height; }
  [[nodiscard]] const TRect& BoundsRect() const { return bounds_; }
  virtual void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

  [[nodiscard]] TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  [[nodiscard]] bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  [[nodiscard]] const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  [[nodiscard]] TColor Color() const { return color_; }
  void SetColor(TColor color);

  [[nodiscard]] bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  void Refresh();
  void Invalidate();
  void SetFocus();
  [[nodiscard]] WindowHandle Handle() const;

  // Events, set by the owner.
  std::function<void(TControl*)> OnClick;
  std::function<void(TControl*)> OnDblClick;
  std::function<void(TControl*)> OnEnter;
  std::function<void(TControl*)> OnMouseEnter;
  std::function<void(TControl*)> OnMouseLeave;
  std::function<void(TControl*, TMouseButton, int x, int y)> OnMouseDown;
  std::function<void(TControl*, TMouseButton, int x, int y)> OnMouseUp;
  std::function<void(TControl*)> OnPaint;   // after the control's window has been painted
  std::function<void(TControl*)> OnChange;  // the user changed the text

  // Raised by the backend; coordinates are the control's own.
  virtual void MouseDown(TMouseButton button, int x, int y);
  virtual void MouseUp(TMouseButton button, int x, int y);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void Click();
  virtual void DblClick();
  virtual void Enter();
  virtual void Painted();
  // The user changed the text (edit boxes) or the window was moved or sized by the user.
  void TextEditedByUser(const std::string& text);
  void BoundsChangedByUser(const TRect& bounds);

  // Creates this control's peer (and its children's).
  virtual void CreatePeers(Toolkit& toolkit) = 0;
  [[nodiscard]] ControlPeer* Peer() const { return peer_.get(); }

 protected:
  void SetPeer(std::unique_ptr<ControlPeer> peer) { peer_ = std::move(peer); }
  virtual void Resized() {}
  // The desktop moved or sized the window itself: the user's drag, or a window manager's or
  // compositor's own placement.
  virtual void PlacedByDesktop() {}

 private:
  std::string name_;
  TWinControl* parent_;
  TRect bounds_;
  TAlign align_ = TAlign::alNone;
  bool visible_ = true;
  std::string caption_;
  TColor color_ = clBlack;
  bool enabled_ = true;
  std::unique_ptr<ControlPeer> peer_;
};

// A control with a window of its own, which may hold other controls.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
  [[nodiscard]] const std::vector<TControl*>& Controls() const { return children_; }
  [[nodiscard]] const TPadding& Padding() const { return padding_; }
  void SetPadding(const TPadding& padding);
  // Places the aligned children in the client area, in creation order.
  void Realign();
  void CreatePeers(Toolkit& toolkit) override;

 protected:
  void Resized() override { Realign(); }
  virtual void CreateOwnPeer(Toolkit& toolkit) = 0;

 private:
  friend class TControl;
  std::vector<TControl*> children_;
  TPadding padding_;
};

class TPanel : public TWinControl {
 public:
  using TWinControl::TWinControl;

 protected:
  void CreateOwnPeer(Toolkit& toolkit) override;
};

class TImage : public TControl {
 public:
  using TControl::TControl;
  [[nodiscard]] const TBitmap& Picture() const { return picture_; }
  void SetPicture(const TBitmap& picture);
  bool Stretch = false;
  void CreatePeers(Toolkit& toolkit) override;

 private:
  TBitmap picture_;
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
  TColor FontColor = clBlack;
  int FontHeight = 11;  // pixels
  bool Transparent = true;
  bool WordWrap = false;
  void CreatePeers(Toolkit& toolkit) override;
};

class TEdit : public TWinControl {
 public:
  using TWinControl::TWinControl;
  int FontHeight = 11;  // pixels
  [[nodiscard]] const std::string& Text() const { return Caption(); }
  void SetText(const std::string& text) { SetCaption(text); }

 protected:
  void CreateOwnPeer(Toolkit& toolkit) override;
};

class TButton : public TWinControl {
 public:
  using TWinControl::TWinControl;
  int FontHeight = 11;  // pixels

 protected:
  void CreateOwnPeer(Toolkit& toolkit) override;
};

class TCheckBox : public TWinControl {
 public:
  using TWinControl::TWinControl;
  int FontHeight = 11;  // pixels
  [[nodiscard]] bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  // Raised by the backend when the user toggles the box.
  void CheckedByUser(bool checked) { checked_ = checked; }

 protected:
  void CreateOwnPeer(Toolkit& toolkit) override;

 private:
  bool checked_ = false;
};

// A list of text lines; the peer shows them again whenever they change.
class TListBox : public TWinControl {
 public:
  using TWinControl::TWinControl;
  int FontHeight = 11;  // pixels
  [[nodiscard]] const std::vector<std::string>& Items() const { return items_; }
  void AddItem(const std::string& line);

 protected:
  void CreateOwnPeer(Toolkit& toolkit) override;

 private:
  std::vector<std::string> items_;
};

class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
  void CreatePeers(Toolkit& toolkit) override;
  // Called by the backend whenever the control must be painted.
  virtual void Paint() {}

 protected:
  [[nodiscard]] GraphicPeer* Canvas() const { return static_cast<GraphicPeer*>(Peer()); }
};

// --- Browser ------------------------------------------------------------------------------------

// The empty page a browser starts from.
inline constexpr const char* kBlankPage = "about:blank";

class TWebBrowser : public TWinControl {
 public:
  using TWinControl::TWinControl;

  void Navigate(const std::string& url);
  void Navigate(const std::string& url, const NavigationRequestPtr& request);
  void Stop();
  [[nodiscard]] bool Busy() const;
  [[nodiscard]] std::string LocationURL() const;
  void ExecScript(const std::string& script);
  void Evaluate(const std::string& script, ScriptDone done);

  std::function<void(TWebBrowser*, const std::string& url, const NavigationRequestPtr& request,
                     bool& cancel)>
      OnBeforeNavigate2;
  std::function<void(TWebBrowser*, const std::string& url)> OnNavigateComplete2;
  std::function<void(TWebBrowser*, const std::string& url)> OnDocumentComplete;
  std::function<void(TWebBrowser*)> OnDownloadComplete;
  // The page's process ended (it crashed, or was killed for its memory); the browser shows a page
  // saying so. Not every backend can tell.
  std::function<void(TWebBrowser*)> OnProcessEnded;
  // The launcher's browser, set by its form before its peers are made: its pages are the plain
  // login pages, which a backend may draw without the GPU and keep in a web process of the
  // launcher's own, and the program's loading line stands over its first blank page.
  bool LaunchersBrowser = false;

  // Raised by the backend.
  void BeforeNavigate2(const std::string& url, const NavigationRequestPtr& request, bool& cancel);
  void NavigateComplete2(const std::string& url);
  void DocumentComplete(const std::string& url);
  void DownloadComplete();
  void ProcessEnded();

 protected:
  void CreateOwnPeer(Toolkit& toolkit) override;

 private:
  [[nodiscard]] BrowserPeer* Browser() const { return static_cast<BrowserPeer*>(Peer()); }
};

// --- Menus and tray icon ------------------------------------------------------------------------

class TMenuItem {
 public:
  explicit TMenuItem(std::string name, std::string caption, std::string shortcut = {},
                     bool visible = true)
      : Name(std::move(name)),
        Caption(std::move(caption)),
        ShortCut(std::move(shortcut)),
        Visible(visible) {}
  std::string Name;
  std::string Caption;
  std::string ShortCut;  // shown only
  bool Visible;
  std::function<void(TMenuItem*)> OnClick;
};

class TPopupMenu {
 public:
  explicit TPopupMenu(std::string name) : name_(std::move(name)) {}
  [[nodiscard]] const std::string& Name() const { return name_; }
  void Add(TMenuItem& item) { items_.push_back(&item); }
  [[nodiscard]] const std::vector<TMenuItem*>& Items() const { return items_; }
  void SetCaption(TMenuItem& item, const std::string& caption);
  void SetVisible(TMenuItem& item, bool visible);
  void Popup(int screen_x, int screen_y);
  void CreatePeers(Toolkit& toolkit);
  [[nodiscard]] MenuPeer* Peer() const { return peer_.get(); }
  // Raised by the backend.
  void ItemClicked(std::size_t index);

 private:
  std::string name_;
  std::vector<TMenuItem*> items_;
  std::unique_ptr<MenuPeer> peer_;
};

class TTrayIcon {
 public:
  TBitmap Icon;
  TPopupMenu* PopupMenu = nullptr;
  std::function<void(TTrayIcon*)> OnClick;
  [[nodiscard]] bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // Whether showing the icon gives the user something to click; a desktop may have no
  // notification area at all.
  [[nodiscard]] bool Available() const { return peer_ && peer_->Available(); }
  void CreatePeers(Toolkit& toolkit);
  // Raised by the backend.
  void Click();

 private:
  bool visible_ = false;
  std::unique_ptr<TrayPeer> peer_;
};

// --- Forms --------------------------------------------------------------------------------------

enum class TPosition { poDesigned, poScreenCenter };

class TForm : public TWinControl {
 public:
  TForm(TApplication& application, std::string name);
  [[nodiscard]] TApplication& Application() const { return application_; }

  TPosition Position = TPosition::poDesigned;
  int MinWidth = 0;
  int MinHeight = 0;
  bool TransparentColor = false;  // pixels left in the form's colour are see-through
  bool AppWindow = false;         // a taskbar entry of its own
  bool DialogFrame = false;       // the desktop's fixed dialog frame with a title, not resizable
  TBitmap Icon;                   // the window's icon; the desktop's default when empty

  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  // Hides the form; closing the main form ends the message loop.
  void Close();
  void Minimize();
  void BeginSystemMove();

  std::function<void(TForm*)> OnResize;
  // Asked when the desktop asks the window to close (not by Close); CanClose starts true.
  std::function<void(TForm*, bool& CanClose)> OnCloseQuery;

  // Raised by the backend for a close request from the desktop or another program.
  void CloseRequested();

  // The answer for a press on the form's own surface at a screen point; HTNOWHERE leaves it to
  // the toolkit.
  [[nodiscard]] virtual int HitTest(int screen_x, int screen_y) {
    (void)screen_x;
    (void)screen_y;
    return HTNOWHERE;
  }

 protected:
  // Creates the peers of the form, its controls and its menus; called once the form description
  // has been built.
  void Realize();
  void Resized() override;
  void CreateOwnPeer(Toolkit& toolkit) override;
  virtual void CreateComponentPeers(Toolkit& toolkit) { (void)toolkit; }
  [[nodiscard]] FormPeer* Window() const { return static_cast<FormPeer*>(Peer()); }

 private:
  TApplication& application_;
  bool shown_once_ = false;
};

}  // namespace tavrel
