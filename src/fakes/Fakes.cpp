/*
 * Turns calls on the platform layer into log lines and plain data, so that a test can run the
 * program without a real window, browser or desktop. The toolkit's factories hand each peer a
 * reference to the toolkit's log, so the toolkit must outlive its peers. The services write to a
 * log of their own, so the order between a peer's call and a service's call is not recorded.
 * Answers come from public fields that a test fills beforehand, such as the adapters, the folders
 * and the browser's responder.
 */
#include "fakes/Fakes.h"

#include <cstring>

namespace tavrel::fakes {

// Matches plain text, not whole names: "Form1" also picks up lines of "Form10", and an empty
// prefix returns the whole log. The result is a copy, so clearing the log later does not change
// it.
std::vector<std::string> CallLog::With(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& line : lines_) {
    if (line.starts_with(prefix))
      out.push_back(line);
  }
  return out;
}

namespace {

// A control without a form, or one that is the form itself, goes by its bare name; others become
// "Form1.Edit1".
std::string QualifiedName(TControl& control) {
  TForm* form = control.OwnerForm();
  if (!form || form == &control)
    return control.Name();
  return form->Name() + "." + control.Name();
}

// The qualified name is built once, on construction, so a control renamed or given its form later
// still logs under the old one. State such as the caption is read at the moment of each call.
// Bounds changes leave no line.
class FakeControlPeer : public ControlPeer {
 public:
  FakeControlPeer(CallLog& log, TControl& control, WindowHandle handle)
      : log_(log), control_(control), name_(QualifiedName(control)), handle_(handle) {}
  void SyncBounds() override {}
  void SyncVisible() override { log_.Add(name_ + (control_.Visible() ? " Show" : " Hide")); }
  void SyncText() override { log_.Add(name_ + " Caption " + control_.Caption()); }
  void Refresh() override { log_.Add(name_ + " Refresh"); }
  void Invalidate() override { log_.Add(name_ + " Invalidate"); }
  void SetFocus() override { log_.Add(name_ + " SetFocus"); }
  void SyncEnabled() override { log_.Add(name_ + (control_.Enabled() ? " Enable" : " Disable")); }
  [[nodiscard]] WindowHandle Handle() const override { return handle_; }

 protected:
  CallLog& log_;
  TControl& control_;
  std::string name_;
  WindowHandle handle_;
};

// Unlike the control peer, this asks the form for its name on each call, so a rename shows in the
// next line.
class FakeFormPeer : public FormPeer {
 public:
  FakeFormPeer(CallLog& log, TForm& form, WindowHandle handle)
      : log_(log), form_(form), handle_(handle) {}
  void SyncBounds() override {}
  void SyncVisible() override { log_.Add(form_.Name() + (form_.Visible() ? " Show" : " Hide")); }
  void SyncText() override { log_.Add(form_.Name() + " Caption " + form_.Caption()); }
  void Refresh() override { log_.Add(form_.Name() + " Refresh"); }
  [[nodiscard]] WindowHandle Handle() const override { return handle_; }
  void Minimize() override { log_.Add(form_.Name() + " Minimize"); }
  void BeginSystemMove() override { log_.Add(form_.Name() + " BeginSystemMove"); }

 private:
  CallLog& log_;
  TForm& form_;
  WindowHandle handle_;
};

class FakeMenuPeer : public MenuPeer {
 public:
  FakeMenuPeer(CallLog& log, TPopupMenu& menu) : log_(log), menu_(menu) {}
  void SyncItems() override {}
  void Popup(int x, int y) override {
    log_.Add(menu_.Name() + " Popup " + std::to_string(x) + "," + std::to_string(y));
  }

 private:
  CallLog& log_;
  TPopupMenu& menu_;
};

class FakeTrayPeer : public TrayPeer {
 public:
  FakeTrayPeer(CallLog& log, TTrayIcon& tray, const bool& available)
      : log_(log), tray_(tray), available_(available) {}
  void SyncVisible() override { log_.Add(tray_.Visible() ? "Tray Show" : "Tray Hide"); }
  [[nodiscard]] bool Available() const override { return available_; }

 private:
  CallLog& log_;
  TTrayIcon& tray_;
  // A reference to the toolkit's flag, not a copy: changing TrayAvailable after the peer was made
  // changes its answer too.
  const bool& available_;
};

}  // namespace

std::unique_ptr<FormPeer> FakeToolkit::CreateFormPeer(TForm& form) {
  // Runs before the handle is taken, so a hook that throws leaves no peer and uses up no number.
  if (OnCreateForm)
    OnCreateForm(form);
  return std::make_unique<FakeFormPeer>(Log, form, next_handle_++);
}
std::unique_ptr<ControlPeer> FakeToolkit::CreatePanelPeer(TPanel& panel) {
  return std::make_unique<FakeControlPeer>(Log, panel, next_handle_++);
}
std::unique_ptr<ControlPeer> FakeToolkit::CreateImagePeer(TImage& image) {
  // Images and labels get handle 0 and leave the counter alone. With the counter at 100, a form, a
  // label and an edit get 100, 0 and 101.
  return std::make_unique<FakeControlPeer>(Log, image, 0);
}
std::unique_ptr<ControlPeer> FakeToolkit::CreateLabelPeer(TLabel& label) {
  return std::make_unique<FakeControlPeer>(Log, label, 0);
}
std::unique_ptr<ControlPeer> FakeToolkit::CreateEditPeer(TEdit& edit) {
  return std::make_unique<FakeControlPeer>(Log, edit, next_handle_++);
}
std::unique_ptr<ControlPeer> FakeToolkit::CreateButtonPeer(TButton& button) {
  return std::make_unique<FakeControlPeer>(Log, button, next_handle_++);
}
std::unique_ptr<ControlPeer> FakeToolkit::CreateCheckBoxPeer(TCheckBox& check_box) {
  return std::make_unique<FakeControlPeer>(Log, check_box, next_handle_++);
}
std::unique_ptr<ControlPeer> FakeToolkit::CreateListBoxPeer(TListBox& list_box) {
  return std::make_unique<FakeControlPeer>(Log, list_box, next_handle_++);
}
std::unique_ptr<GraphicPeer> FakeToolkit::CreateGraphicPeer(TGraphicControl& control) {
  auto peer = std::make_unique<FakeGraphicPeer>(Log, QualifiedName(control));
  // The caller owns the peer and the map only points at it, so Graphic() may be used only while
  // that peer lives. A second peer for the same control takes over the entry.
  graphics_[&control] = peer.get();
  return peer;
}
std::unique_ptr<BrowserPeer> FakeToolkit::CreateBrowserPeer(TWebBrowser& browser) {
  auto peer = std::make_unique<FakeBrowserPeer>(Log, QualifiedName(browser), next_handle_++);
  browsers_[&browser] = peer.get();
  return peer;
}
std::unique_ptr<MenuPeer> FakeToolkit::CreateMenuPeer(TPopupMenu& menu) {
  return std::make_unique<FakeMenuPeer>(Log, menu);
}
std::unique_ptr<TrayPeer> FakeToolkit::CreateTrayPeer(TTrayIcon& tray) {
  return std::make_unique<FakeTrayPeer>(Log, tray, TrayAvailable);
}

void FakeToolkit::RunMessageLoop(TApplication& application) {
  // Logged before the hook runs, so what the hook causes follows this line.
  Log.Add("App RunMessageLoop");
  if (OnRun)
    OnRun(application);
}

FakeBrowserPeer& FakeToolkit::Browser(const TWebBrowser& browser) const {
  // Throws std::out_of_range when no peer was ever made for this control.
  return *browsers_.at(&browser);
}

FakeGraphicPeer& FakeToolkit::Graphic(const TGraphicControl& control) const {
  return *graphics_.at(&control);
}

void FakeBrowserPeer::SyncVisible() {
  log_.Add(name_ + " Visible");
}

void FakeBrowserPeer::Navigate(const std::string& url) {
  // The log's OnAdd hook runs inside this call, so it still sees the previous Location and
  // Navigations.
  log_.Add(name_ + " Navigate " + url);
  Navigations.push_back(url);
  // Cleared so that a request from an earlier navigation is not taken for this one's.
  LastRequest = nullptr;
  Location = url;
}

void FakeBrowserPeer::Navigate(const std::string& url, const NavigationRequestPtr& request) {
  log_.Add(name_ + " NavigateRequest " + url);
  Navigations.push_back(url);
  LastRequest = request;
  Location = url;
}

void FakeBrowserPeer::Stop() {
  log_.Add(name_ + " Stop");
}

void FakeBrowserPeer::ExecScript(const std::string& script) {
  // Logged even without a document: the log tells what was asked, Scripts what ran.
  log_.Add(name_ + " ExecScript " + script);
  if (HasDocument)
    Scripts.push_back(script);
}

// Calls done before returning, so callers must be ready for the callback while still inside
// Evaluate. Without a document or a responder the result is empty, the same as for a script that
// threw.
void FakeBrowserPeer::Evaluate(const std::string& script, ScriptDone done) {
  log_.Add(name_ + " Evaluate");
  std::optional<std::string> result;
  if (Responder && HasDocument)
    result = Responder(script);
  if (done)
    done(result);
}

void FakeGraphicPeer::SyncVisible() {
  log_.Add(name_ + " Visible");
}

void FakeServices::ShellExecute(WindowHandle owner, const std::string& verb,
                                const std::string& file) {
  Log.Add("ShellExecute " + std::to_string(owner) + " " + verb + " " + file);
}

std::uint8_t FakeServices::Netbios(TNcb& ncb) {
  // Recorded before any check, so refused commands are listed too.
  NetbiosCommands.push_back(ncb.ncb_command);
  switch (ncb.ncb_command) {
    case NCBENUM: {
      if (EnumFails)
        return NRC_BRIDGE;
      if (!ncb.ncb_buffer || ncb.ncb_length < 1)
        return NRC_BRIDGE;
      // The first byte holds the count, which leaves one byte less for numbers. Two adapters with
      // a length of 2 give a count of 1 and the bytes 1, 3; with room enough they give 2, 3, 4.
      const std::size_t count = std::min<std::size_t>(Adapters.size(), ncb.ncb_length - 1);
      ncb.ncb_buffer[0] = static_cast<std::uint8_t>(count);
      // Adapter numbers in listing order; deliberately not 0-based to catch index mix-ups.
      for (std::size_t i = 0; i < count; ++i)
        ncb.ncb_buffer[1 + i] = static_cast<std::uint8_t>(i + 3);
      return NRC_GOODRET;
    }
    case NCBRESET:
      return NRC_GOODRET;
    case NCBASTAT: {
      // Undoes the offset of the enumeration: number 4 is Adapters[1]. A number below 3 wraps
      // round to a huge index, which the next test refuses.
      const std::size_t index = ncb.ncb_lana_num - 3u;
      if (ncb.ncb_lana_num < 3 || index >= Adapters.size())
        return NRC_BRIDGE;
      const FakeAdapter& adapter = Adapters[index];
      if (!adapter.AnswersStatus)
        return NRC_BRIDGE;
      if (ncb.ncb_callname[0] != '*')
        return NRC_BRIDGE;
      if (!ncb.ncb_buffer || ncb.ncb_length < 6)
        return NRC_BRIDGE;
      // Just the six address bytes are written; the rest of the caller's buffer keeps what it had.
      std::memcpy(ncb.ncb_buffer, adapter.Address.data(), 6);
      return NRC_GOODRET;
    }
    default:
      return NRC_BRIDGE;
  }
}

std::optional<std::string> FakeServices::SpecialFolderPath(TSpecialFolder folder) {
  auto it = Folders.find(folder);
  // A folder the test did not set is reported as missing, which differs from one set to an empty
  // path.
  if (it == Folders.end())
    return std::nullopt;
  return it->second;
}

bool FakeServices::SaveShortcut(const TShortcut& shortcut, const std::string& path) {
  Log.Add("SaveShortcut " + path);
  // An existing file is never overwritten. A saved path joins Files, so FileExists then finds it
  // and a second save to it fails, with both attempts in the log.
  if (Files.contains(path))
    return false;
  Files.insert(path);
  Shortcuts.emplace_back(path, shortcut);
  return true;
}

void FakePictures::Add(const std::string& resource, const std::vector<std::string>& rows,
                       int pixels_per_unit) {
  Stored stored;
  stored.Height = static_cast<int>(rows.size());
  // The first row sets the width for the whole picture, so rows must be equally long: PictureAt
  // derives the row stride from it.
  stored.Width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
  for (const std::string& row : rows) {
    for (const char pixel : row) {
      // The rows "#." and "+-" give a 2 by 2 picture of 16 bytes with alphas 255, 0, 128 and 127.
      // Other characters count as see-through.
      const std::uint8_t alpha = pixel == '#' ? 255 : pixel == '+' ? 128 : pixel == '-' ? 127 : 0;
      stored.Pixels.insert(stored.Pixels.end(), {0x10, 0x20, 0x30, alpha});
    }
  }
  pictures_[{resource, pixels_per_unit}] = std::move(stored);
}

void FakePictures::AddWithoutAlpha(const std::string& resource, int width, int height) {
  Stored stored;
  stored.Width = width;
  stored.Height = height;
  stored.HasAlpha = false;
  // Alpha bytes of nothing, which a picture without alpha does not have.
  stored.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  // Stored as the designed picture, replacing one added under the same name; a double-size
  // rendering added separately stays and is still preferred at scale 2.
  pictures_[{resource, 1}] = std::move(stored);
}

std::optional<ShapePictures::Drawn> FakePictures::PictureAt(const std::string& resource,
                                                            int scale) {
  const auto designed = pictures_.find({resource, 1});
  // The designed picture is required even at scale 2, because the reported size comes from it.
  if (designed == pictures_.end())
    return std::nullopt;
  auto drawn = designed;
  if (scale >= 2) {
    if (const auto doubled = pictures_.find({resource, 2}); doubled != pictures_.end())
      drawn = doubled;
  }
  // Pixels may come from the doubled rendering while the size stays the designed one: for 4 by 3
  // with an 8 by 6 rendering, scale 2 or 3 gives 8 by 6 pixels, a stride of 32 and a size of 4 by
  // 3. The data pointer leads into the stored vector, so adding that picture again invalidates it.
  const Stored& pixels = drawn->second;
  return Drawn{
      {pixels.Pixels.data(), pixels.Width, pixels.Height, pixels.Width * 4, pixels.HasAlpha},
      designed->second.Width,
      designed->second.Height};
}

}  // namespace tavrel::fakes
