// Recording fakes of the platform layer for unit tests: every peer writes what it is asked to do
// into one shared log, and tests raise browser events and messages by hand.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Services.h"
#include "platform/WindowShape.h"

namespace tavrel::fakes {

// One line per call, such as "Form1.WebBrowser1 Navigate about:blank".
class CallLog {
 public:
  void Add(std::string line) {
    if (OnAdd)
      OnAdd(line);
    lines_.push_back(std::move(line));
  }
  [[nodiscard]] const std::vector<std::string>& Lines() const { return lines_; }
  // Lines that start with prefix, in order.
  [[nodiscard]] std::vector<std::string> With(const std::string& prefix) const;
  void Clear() { lines_.clear(); }
  // Runs as each call is made, before it is recorded: a test looks at the state of that moment.
  std::function<void(const std::string&)> OnAdd;

 private:
  std::vector<std::string> lines_;
};

// A captured request with what the page sent.
struct FakeRequest : TNavigationRequest {
  std::string Method = "GET";
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Headers;
};

class FakeBrowserPeer;
class FakeGraphicPeer;

class FakeToolkit : public Toolkit {
 public:
  CallLog Log;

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
  void QuitMessageLoop() override { Log.Add("App QuitMessageLoop"); }
  void ShowException(const std::string& message) override {
    Log.Add("App ShowException " + message);
  }
  int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                 unsigned flags) override {
    Log.Add("App MessageBox " + std::to_string(owner) + " " + caption + " " + text + " " +
            std::to_string(flags));
    return MessageBoxAnswer;
  }
  void SetWaitCursor(bool on) override { Log.Add(on ? "App WaitCursor on" : "App WaitCursor off"); }
  void ExitProcess(int code) override {
    Log.Add("App ExitProcess " + std::to_string(code));
    ExitCode = code;
  }

  // The browser peer of a control, to raise its events and read what it was asked.
  [[nodiscard]] FakeBrowserPeer& Browser(const TWebBrowser& browser) const;
  [[nodiscard]] FakeGraphicPeer& Graphic(const TGraphicControl& control) const;

  // Runs when a form's window is made, before its controls; may throw.
  std::function<void(TForm&)> OnCreateForm;
  // What RunMessageLoop does; by default it returns at once.
  std::function<void(TApplication&)> OnRun;
  std::optional<int> ExitCode;
  // What a message box answers.
  int MessageBoxAnswer = IDNO;
  // Whether the desktop has a notification area for the tray icon.
  bool TrayAvailable = true;

 private:
  std::map<const TControl*, FakeBrowserPeer*> browsers_;
  std::map<const TControl*, FakeGraphicPeer*> graphics_;
  WindowHandle next_handle_ = 100;
};

class FakeBrowserPeer : public BrowserPeer {
 public:
  FakeBrowserPeer(CallLog& log, std::string name, WindowHandle handle)
      : log_(log), name_(std::move(name)), handle_(handle) {}
  void SyncBounds() override {}
  void SyncVisible() override;
  void SetFocus() override { log_.Add(name_ + " SetFocus"); }
  [[nodiscard]] WindowHandle Handle() const override { return handle_; }

  void Navigate(const std::string& url) override;
  void Navigate(const std::string& url, const NavigationRequestPtr& request) override;
  void Stop() override;
  [[nodiscard]] bool Busy() const override { return IsBusy; }
  [[nodiscard]] std::string LocationURL() const override { return Location; }
  void ExecScript(const std::string& script) override;
  void Evaluate(const std::string& script, ScriptDone done) override;

  bool IsBusy = false;
  std::string Location;
  bool HasDocument = true;  // without one, ExecScript runs nothing
  std::vector<std::string> Navigations;
  NavigationRequestPtr LastRequest;
  std::vector<std::string> Scripts;  // ExecScript texts that ran
  // Answers Evaluate at once; nothing means the script threw.
  std::function<std::optional<std::string>(const std::string&)> Responder;

 private:
  CallLog& log_;
  std::string name_;
  WindowHandle handle_;
};

class FakeGraphicPeer : public GraphicPeer {
 public:
  FakeGraphicPeer(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
  void SyncBounds() override {}
  void SyncVisible() override;
  void Invalidate() override {
    ++Invalidations;
    log_.Add(name_ + " Invalidate");
  }
  void DrawBitmap(const TBitmap& bitmap) override {
    Drawn.push_back(bitmap);
    log_.Add(name_ + " Draw " + bitmap.Resource);
  }
  std::vector<TBitmap> Drawn;
  int Invalidations = 0;

 private:
  CallLog& log_;
  std::string name_;
};

struct FakeAdapter {
  std::string Name;
  std::array<std::uint8_t, 6> Address{};
  bool AnswersStatus = true;
};

class FakeServices : public Services {
 public:
  CallLog Log;

  std::uint32_t GetTickCount() override { return TickCount; }
  TRect WorkArea() override { return WorkAreaRect; }
  TRect ScreenRect() override { return Screen; }
  TMonitorArea MonitorOf(WindowHandle window) override {
    (void)window;
    return WindowMonitor.value_or(TMonitorArea{Screen, WorkAreaRect});
  }
  std::int16_t GetKeyState(int virtual_key) override {
    return KeysDown.contains(virtual_key) ? std::int16_t{-128} : std::int16_t{0};
  }
  bool IsChild(WindowHandle parent, WindowHandle child) override {
    return Children.contains({parent, child});
  }
  void ShellExecute(WindowHandle owner, const std::string& verb, const std::string& file) override;
  std::uint8_t Netbios(TNcb& ncb) override;
  std::string ProgramPath() override { return Program; }
  std::optional<std::string> SpecialFolderPath(TSpecialFolder folder) override;
  bool FileExists(const std::string& path) override { return Files.contains(path); }
  char PathSeparator() override { return Separator; }
  std::string ShortcutExtension() override { return Extension; }
  bool SaveShortcut(const TShortcut& shortcut, const std::string& path) override;
  void DeleteBrowserCache(std::function<void(bool removed)> done) override {
    Log.Add("DeleteBrowserCache");
    Cleanings.push_back(std::move(done));
  }
  // Ends the removals asked for so far, as the engine would.
  void FinishCleanings(bool removed = true) {
    for (auto& done : std::exchange(Cleanings, {}))
      done(removed);
  }

  std::uint32_t TickCount = 0;
  TRect WorkAreaRect{0, 0, 1920, 1040};
  TRect Screen{0, 0, 1920, 1080};
  // The monitor the forms' windows are on; the primary one (Screen, WorkAreaRect) when unset.
  std::optional<TMonitorArea> WindowMonitor;
  std::set<int> KeysDown;
  std::set<std::pair<WindowHandle, WindowHandle>> Children;
  std::vector<FakeAdapter> Adapters;
  bool EnumFails = false;
  std::vector<std::uint8_t> NetbiosCommands;
  std::string Program = "/opt/tavrel/tavrel";
  std::map<TSpecialFolder, std::string> Folders;
  std::set<std::string> Files;
  char Separator = '/';
  std::string Extension = ".desktop";
  std::vector<std::pair<std::string, TShortcut>> Shortcuts;  // path, contents
  std::vector<std::function<void(bool removed)>> Cleanings;  // removals not yet over
};

// Pictures for a window's shape, drawn in text: a row of characters a row of pixels, '#' opaque,
// '+' alpha 128, '-' alpha 127, '.' see-through. A picture may have a rendering at twice its size
// for screens of a scale factor of 2 or more, as the build makes them.
class FakePictures : public ShapePictures {
 public:
  // The picture as designed (pixels_per_unit 1) or its rendering at twice the size (2).
  void Add(const std::string& resource, const std::vector<std::string>& rows,
           int pixels_per_unit = 1);
  // The same picture without an alpha channel.
  void AddWithoutAlpha(const std::string& resource, int width, int height);
  [[nodiscard]] std::optional<Drawn> PictureAt(const std::string& resource, int scale) override;

 private:
  struct Stored {
    std::vector<std::uint8_t> Pixels;
    int Width = 0;
    int Height = 0;
    bool HasAlpha = true;
  };
  std::map<std::pair<std::string, int>, Stored> pictures_;  // (resource, pixels per unit)
};

// A ready application over the fakes.
struct FakePlatform {
  FakeToolkit Toolkit;
  FakeServices Services;
  TApplication Application{Toolkit, Services};
};

}  // namespace tavrel::fakes
