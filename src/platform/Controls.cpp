/*
 * Holds the windows' state in portable code and keeps the backend's peers in step with it. Setters
 * store the new value first and then tell the peer if there is one, so a form can be described
 * before its peers are made. Events come the other way: the backend calls an entry point, which
 * runs the owner's handler if one is set. A size change passes from SetBounds through Resized to
 * Realign, which sizes the children and so carries the change down the tree.
 */
#include "platform/Controls.h"

#include <algorithm>

#include "platform/Application.h"

namespace tavrel {

// --- TControl -----------------------------------------------------------------------------------

TControl::TControl(TWinControl* parent, std::string name)
    : name_(std::move(name)), parent_(parent) {
  // The list keeps creation order, which Realign follows when it hands out space.
  if (parent_)
    parent_->children_.push_back(this);
}

TControl::~TControl() {
  // The peer goes first, while the control is still whole and in its parent's list. The parent
  // must outlive the control, since its list is edited next.
  peer_.reset();
  if (parent_)
    std::erase(parent_->children_, this);
}

TForm* TControl::OwnerForm() {
  TControl* control = this;
  while (control->parent_)
    control = control->parent_;
  // Gives null when the topmost control is not a form.
  return dynamic_cast<TForm*>(control);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  const TRect bounds{left, top, width, height};
  // Equal bounds end here, so a Realign that moves nothing goes no further down the tree.
  if (bounds == bounds_)
    return;
  const bool resized = width != bounds_.Width || height != bounds_.Height;
  bounds_ = bounds;
  // The peer takes the new size before Resized places the children inside it.
  if (peer_)
    peer_->SyncBounds();
  if (resized)
    Resized();
}

// The window already has these bounds, so they are stored without SyncBounds. A pure move skips
// Resized but still reports PlacedByDesktop.
void TControl::BoundsChangedByUser(const TRect& bounds) {
  const bool resized = bounds.Width != bounds_.Width || bounds.Height != bounds_.Height;
  const bool changed = bounds != bounds_;
  bounds_ = bounds;
  if (resized)
    Resized();
  if (changed)
    PlacedByDesktop();
}

void TControl::SetAlign(TAlign align) {
  // Stored without a test for change, so setting the same alignment again still lays out the
  // parent anew.
  align_ = align;
  if (parent_)
    parent_->Realign();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_)
    return;
  visible_ = visible;
  if (peer_)
    peer_->SyncVisible();
}

void TControl::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (peer_)
    peer_->SyncText();
}

void TControl::SetColor(TColor color) {
  color_ = color;
  if (peer_)
    peer_->SyncLook();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  if (peer_)
    peer_->SyncEnabled();
}

void TControl::TextEditedByUser(const std::string& text) {
  // Written straight to the field, because SetCaption would send the text back to the peer the
  // user is typing in. OnChange therefore runs for the user's edits and not for SetCaption.
  caption_ = text;
  if (OnChange)
    OnChange(this);
}

void TControl::Refresh() {
  if (peer_)
    peer_->Refresh();
}

void TControl::Invalidate() {
  if (peer_)
    peer_->Invalidate();
}

void TControl::SetFocus() {
  if (peer_)
    peer_->SetFocus();
}

WindowHandle TControl::Handle() const {
  // Zero means that the control has no peer yet.
  return peer_ ? peer_->Handle() : 0;
}

void TControl::MouseDown(TMouseButton button, int x, int y) {
  if (OnMouseDown)
    OnMouseDown(this, button, x, y);
}
void TControl::MouseUp(TMouseButton button, int x, int y) {
  if (OnMouseUp)
    OnMouseUp(this, button, x, y);
}
void TControl::MouseEnter() {
  if (OnMouseEnter)
    OnMouseEnter(this);
}
void TControl::MouseLeave() {
  if (OnMouseLeave)
    OnMouseLeave(this);
}
void TControl::Click() {
  if (OnClick)
    OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick)
    OnDblClick(this);
}
void TControl::Enter() {
  if (OnEnter)
    OnEnter(this);
}
void TControl::Painted() {
  if (OnPaint)
    OnPaint(this);
}

// --- TWinControl --------------------------------------------------------------------------------

void TWinControl::SetPadding(const TPadding& padding) {
  padding_ = padding;
  Realign();
}

// Each edge child takes a strip off what is left, in creation order. In a 200 by 100 panel without
// padding, a top child 20 high gets 0, 0, 200, 20; a left child 50 wide created after it gets 0,
// 20, 50, 80; a client child gets 50, 20, 150, 80. Hidden children keep their strip, as visibility
// is not looked at.
void TWinControl::Realign() {
  int left = padding_.Left;
  int top = padding_.Top;
  int right = Width() - padding_.Right;
  int bottom = Height() - padding_.Bottom;
  for (TControl* child : children_) {
    switch (child->Align()) {
      case TAlign::alNone:
        break;
      case TAlign::alTop:
        // When the strips have used up the room, the size stops at zero instead of going negative.
        child->SetBounds(left, top, std::max(0, right - left), child->Height());
        top += child->Height();
        break;
      case TAlign::alBottom:
        child->SetBounds(left, bottom - child->Height(), std::max(0, right - left),
                         child->Height());
        bottom -= child->Height();
        break;
      case TAlign::alLeft:
        child->SetBounds(left, top, child->Width(), std::max(0, bottom - top));
        left += child->Width();
        break;
      case TAlign::alRight:
        child->SetBounds(right - child->Width(), top, child->Width(), std::max(0, bottom - top));
        right -= child->Width();
        break;
      case TAlign::alClient:
        break;
    }
  }
  // Client children wait for a second pass, so they get what the edges left even if created first.
  // Several of them would share the same rectangle.
  for (TControl* child : children_) {
    if (child->Align() == TAlign::alClient) {
      child->SetBounds(left, top, std::max(0, right - left), std::max(0, bottom - top));
    }
  }
}

void TWinControl::CreatePeers(Toolkit& toolkit) {
  // The control's own peer comes before its children's, so a child's peer is made when its
  // parent's already exists.
  CreateOwnPeer(toolkit);
  for (TControl* child : children_)
    child->CreatePeers(toolkit);
}

void TPanel::CreateOwnPeer(Toolkit& toolkit) {
  SetPeer(toolkit.CreatePanelPeer(*this));
}

void TImage::SetPicture(const TBitmap& picture) {
  picture_ = picture;
  if (Peer())
    Peer()->SyncLook();
}

void TImage::CreatePeers(Toolkit& toolkit) {
  SetPeer(toolkit.CreateImagePeer(*this));
}

void TLabel::CreatePeers(Toolkit& toolkit) {
  SetPeer(toolkit.CreateLabelPeer(*this));
}

void TEdit::CreateOwnPeer(Toolkit& toolkit) {
  SetPeer(toolkit.CreateEditPeer(*this));
}

void TButton::CreateOwnPeer(Toolkit& toolkit) {
  SetPeer(toolkit.CreateButtonPeer(*this));
}

void TCheckBox::SetChecked(bool checked) {
  // Setting the box from code raises no event.
  checked_ = checked;
  if (Peer())
    Peer()->SyncLook();
}

void TCheckBox::CreateOwnPeer(Toolkit& toolkit) {
  SetPeer(toolkit.CreateCheckBoxPeer(*this));
}

void TListBox::AddItem(const std::string& line) {
  items_.push_back(line);
  if (Peer())
    Peer()->SyncText();
}

void TListBox::CreateOwnPeer(Toolkit& toolkit) {
  SetPeer(toolkit.CreateListBoxPeer(*this));
}

void TGraphicControl::CreatePeers(Toolkit& toolkit) {
  SetPeer(toolkit.CreateGraphicPeer(*this));
}

// --- TWebBrowser --------------------------------------------------------------------------------

void TWebBrowser::CreateOwnPeer(Toolkit& toolkit) {
  SetPeer(toolkit.CreateBrowserPeer(*this));
}

void TWebBrowser::Navigate(const std::string& url) {
  // Without a peer the address is dropped, not kept for later, so the peers must be made before
  // the first page is asked for.
  if (Browser())
    Browser()->Navigate(url);
}

void TWebBrowser::Navigate(const std::string& url, const NavigationRequestPtr& request) {
  if (!Browser())
    return;
  // An empty request falls back to the plain navigation.
  if (request) {
    Browser()->Navigate(url, request);
  } else {
    Browser()->Navigate(url);
  }
}

void TWebBrowser::Stop() {
  if (Browser())
    Browser()->Stop();
}

bool TWebBrowser::Busy() const {
  return Browser() && Browser()->Busy();
}

std::string TWebBrowser::LocationURL() const {
  return Browser() ? Browser()->LocationURL() : std::string{};
}

void TWebBrowser::ExecScript(const std::string& script) {
  if (Browser())
    Browser()->ExecScript(script);
}

void TWebBrowser::Evaluate(const std::string& script, ScriptDone done) {
  if (Browser()) {
    Browser()->Evaluate(script, std::move(done));
  } else if (done) {
    // With no browser the callback still runs, at once and with no value, so a caller waiting for
    // the answer is not left hanging. It may thus run before Evaluate returns.
    done(std::nullopt);
  }
}

void TWebBrowser::BeforeNavigate2(const std::string& url, const NavigationRequestPtr& request,
                                  bool& cancel) {
  // Without a handler, cancel keeps the value the backend passed in.
  if (OnBeforeNavigate2)
    OnBeforeNavigate2(this, url, request, cancel);
}

void TWebBrowser::NavigateComplete2(const std::string& url) {
  if (OnNavigateComplete2)
    OnNavigateComplete2(this, url);
}

void TWebBrowser::DocumentComplete(const std::string& url) {
  if (OnDocumentComplete)
    OnDocumentComplete(this, url);
}

void TWebBrowser::DownloadComplete() {
  if (OnDownloadComplete)
    OnDownloadComplete(this);
}

void TWebBrowser::ProcessEnded() {
  if (OnProcessEnded)
    OnProcessEnded(this);
}

// --- Menus and tray icon ------------------------------------------------------------------------

void TPopupMenu::SetCaption(TMenuItem& item, const std::string& caption) {
  item.Caption = caption;
  if (peer_)
    peer_->SyncItems();
}

void TPopupMenu::SetVisible(TMenuItem& item, bool visible) {
  item.Visible = visible;
  if (peer_)
    peer_->SyncItems();
}

void TPopupMenu::Popup(int screen_x, int screen_y) {
  if (peer_)
    peer_->Popup(screen_x, screen_y);
}

void TPopupMenu::CreatePeers(Toolkit& toolkit) {
  peer_ = toolkit.CreateMenuPeer(*this);
}

void TPopupMenu::ItemClicked(std::size_t index) {
  // The index counts the items as added, hidden ones included, so the backend must not number just
  // the visible ones.
  if (index >= items_.size())
    return;
  TMenuItem* item = items_[index];
  if (item->OnClick)
    item->OnClick(item);
}

void TTrayIcon::SetVisible(bool visible) {
  if (visible == visible_)
    return;
  visible_ = visible;
  if (peer_)
    peer_->SyncVisible();
}

void TTrayIcon::CreatePeers(Toolkit& toolkit) {
  peer_ = toolkit.CreateTrayPeer(*this);
}

void TTrayIcon::Click() {
  if (OnClick)
    OnClick(this);
}

// --- TForm --------------------------------------------------------------------------------------

TForm::TForm(TApplication& application, std::string name)
    : TWinControl(nullptr, std::move(name)), application_(application) {
  // Controls start visible, and SetVisible ignores an unchanged value, so a form left that way
  // would ignore its first Show.
  TControl::SetVisible(false);
}

void TForm::SetBounds(int left, int top, int width, int height) {
  // Sizes set by the program are raised to the minimum: with MinWidth 300, asking for 200 gives
  // 300.
  TWinControl::SetBounds(left, top, std::max(width, MinWidth), std::max(height, MinHeight));
}

void TForm::SetVisible(bool visible) {
  // Centring happens on the first showing alone, so a form hidden and shown again stays where the
  // user put it.
  if (visible && !shown_once_) {
    shown_once_ = true;
    if (Position == TPosition::poScreenCenter) {
      const TRect screen = application_.GetServices().ScreenRect();
      // Done before the form becomes visible, so it does not jump. A 400 by 300 form on a 1920 by
      // 1080 screen at 0, 0 goes to 760, 390.
      SetBounds(screen.Left + (screen.Width - Width()) / 2,
                screen.Top + (screen.Height - Height()) / 2, Width(), Height());
    }
  }
  TWinControl::SetVisible(visible);
}

// Closes without asking OnCloseQuery; that question belongs to CloseRequested.
void TForm::Close() {
  Hide();
  if (application_.MainForm() == this)
    application_.Terminate();
}

void TForm::CloseRequested() {
  bool can_close = true;
  if (OnCloseQuery)
    OnCloseQuery(this, can_close);
  if (can_close)
    Close();
}

void TForm::Minimize() {
  if (Window())
    Window()->Minimize();
}

void TForm::BeginSystemMove() {
  if (Window())
    Window()->BeginSystemMove();
}

void TForm::Realize() {
  CreatePeers(application_.GetToolkit());
}

void TForm::Resized() {
  // The children are placed first, so the OnResize handler sees the finished layout.
  TWinControl::Resized();
  if (OnResize)
    OnResize(this);
}

void TForm::CreateOwnPeer(Toolkit& toolkit) {
  SetPeer(toolkit.CreateFormPeer(*this));
  // Menus and the like get their peers after the form's window and before its child controls,
  // which CreatePeers makes once this returns.
  CreateComponentPeers(toolkit);
}

}  // namespace tavrel
