// The peers of the system's own controls: edit box, push button, check box and list box, in the
// design's fonts. Their notifications reach the peer through their parent (Win32Peers.cpp).
#include "win32/Win32Peers.h"

#include <string>

namespace tavrel::win32 {

namespace {

// Wraps one native child window per control and keeps the two in step in both directions. Changes
// to the control arrive through the Sync methods, which copy its bounds, text or state into the
// window; the user's actions arrive as notification codes in Command, which the derived peers turn
// into calls on the control or ignore. The base constructor creates the window, so derived
// constructors can already send messages to it. The control is held by reference and must outlive
// its peer.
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
    // The cast comes before the conversion to a bare pointer: with two base classes, the
    // CommandTarget part may lie at a different address from the peer itself.
    SetPropW(window_, kCommandProp, static_cast<CommandTarget*>(this));
    EnableWindow(window_, control.Enabled());
  }
  ~SystemControlPeer() override {
    // Removed while the window still exists, so that a notification sent during its destruction
    // finds no pointer to this peer.
    RemovePropW(window_, kCommandProp);
    DestroyWindow(window_);
  }
  SystemControlPeer(const SystemControlPeer&) = delete;
  SystemControlPeer& operator=(const SystemControlPeer&) = delete;

  void SyncBounds() override { PlaceChild(window_, control_); }
  void SyncVisible() override { ShowChild(window_, control_); }
  void SyncText() override {
    // An edit box sends EN_CHANGE before SetWindowTextW returns. The flag lets
    // Win32EditPeer::Command tell that echo from typing, so the program's own change is not
    // reported as the user's.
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
    // GetWindowTextW's limit includes the terminating null: for "abc" the buffer holds 4, the call
    // returns 3 and the resize drops the null. An empty window gives an empty string.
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
    // The base constructor sets caption, visibility and enabled state but not the check mark.
    SyncLook();
  }
  void SyncLook() override {
    SendMessageW(window_, BM_SETCHECK, box_.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void Command(WORD code) override {
    if (code != BN_CLICKED)
      return;
    // BS_AUTOCHECKBOX has already flipped the mark when BN_CLICKED comes, so the window holds the
    // new state. The control is told of it before Click runs.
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
  // Replaces the base version, which would set the window's caption. Without LBS_SORT each string
  // goes to the end, so the lines keep the order of Items, duplicates included.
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

}  // namespace tavrel::win32
