// What the GTK backend's functional tests share: the real toolkit, services and application, a
// message loop run until a condition holds, synthetic input through XTest, a fixture server on
// 127.0.0.1 (the end-to-end tests' own) and forms made for the tests. Needs an X display (Xvfb);
// the test program's main (harness/main.cpp) sets them up in a sandbox of its own.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gtk/GtkCommon.h"
#include "gtk/GtkServices.h"
#include "gtk/GtkToolkit.h"
#include "harness/FixtureServer.h"
#include "platform/Application.h"
#include "platform/Controls.h"

// Last: Xlib's macros clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Button1

namespace tavrel::gtk {

// The platform under test, made by main.
extern GtkToolkit* g_toolkit;
extern GtkServices* g_services;
extern TApplication* g_application;

// Runs the real message loop, with the application's filter, until done() holds. The patience is
// for a loaded machine, where a new web process alone can take several seconds to answer.
bool RunUntil(const std::function<bool()>& done, int timeout_ms = 30000);

// Lets pending work run for a while; only for proving that something does NOT happen.
void Settle(int ms);

// Synthetic input, as the X server gets it from a player.
Display* XDisplay();
void PointerTo(int x, int y);
void Button(unsigned button, bool down);
void Key(KeySym keysym, bool down);

// The mapped top-level windows of the program.
int ToplevelCount();

struct Rgb {
  int R, G, B;
};
// A pixel of the screen as it shows now.
Rgb ScreenPixel(int x, int y);

// A request as the fixture server saw it.
struct Received {
  std::string Path;
  std::string Method;
  std::string Body;
  std::string ContentType;
  std::string Referer;
  std::string Cookie;
};

// The end-to-end tests' fixture server on a free port, serving any path a page of its own
// (titled with the path) unless the test gave it one.
class PageServer {
 public:
  PageServer();
  [[nodiscard]] std::string Url(const std::string& path) const;
  // Serves html at path, delay_ms after the request arrives.
  void Page(const std::string& path, std::string html, int delay_ms = 0);
  // Requests for path wait for Release(path), however long the engine takes meanwhile.
  void Hold(const std::string& path) { server_.Hold(path); }
  void Release(const std::string& path) { server_.Release(path); }
  [[nodiscard]] std::vector<Received> Requests(const std::string& path) const;

 private:
  e2e::FixtureServer server_{0};
};

// A form with one browser filling it; the browser's events are written into a log.
class BrowserForm : public TForm {
 public:
  // launchers: the browser is the launcher's (LaunchersBrowser).
  explicit BrowserForm(TApplication& app, const std::string& name = "Form1", int left = 50,
                       bool launchers = false);

  [[nodiscard]] bool Logged(const std::string& line) const {
    return std::find(Log.begin(), Log.end(), line) != Log.end();
  }
  [[nodiscard]] std::ptrdiff_t IndexOf(const std::string& line) const {
    auto it = std::find(Log.begin(), Log.end(), line);
    return it == Log.end() ? -1 : it - Log.begin();
  }

  TWebBrowser Browser{this, "WebBrowser1"};
  std::vector<std::string> Log;
  std::function<void(const std::string&, const NavigationRequestPtr&, bool&)> BeforeNavigate;
  std::function<void(const std::string&)> NavigateComplete;
};

// A script's value, once the message loop has brought it.
std::optional<std::string> EvaluateNow(TWebBrowser& browser, const std::string& script);

// The web view of a browser control.
GtkWidget* ViewOf(TWebBrowser& browser);

// A skinned button that paints one picture and records its events.
class RecordingButton : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  void Paint() override;
  void MouseEnter() override { Events.emplace_back("enter"); }
  void MouseLeave() override { Events.emplace_back("leave"); }
  void MouseDown(TMouseButton b, int x, int y) override;
  void MouseUp(TMouseButton b, int x, int y) override;
  void Click() override { Events.emplace_back("click"); }
  void Draw(const TBitmap& b) { Canvas()->DrawBitmap(b); }
  int Paints = 0;
  std::vector<std::string> Events;
};

// A skinned button on a green panel, and a picture beside it.
class ButtonForm : public TForm {
 public:
  explicit ButtonForm(TApplication& app);
  TPanel Holder{this, "Holder"};
  RecordingButton Button{&Holder, "Button"};
  TImage Picture{this, "Picture"};
  std::vector<std::string> PictureDowns;
};

// A title bar: a panel holding a stretched picture, recording presses, clicks and sizes.
class ClickForm : public TForm {
 public:
  explicit ClickForm(TApplication& app);
  TPanel Bar{this, "Panel1"};
  TImage Picture{&Bar, "Image3"};
  std::vector<std::string> Events;
  std::vector<std::string> Sizes;
};

class Backend : public testing::Test {
 protected:
  PageServer server;
  void SetUp() override { g_application->OnMessage = nullptr; }
};

}  // namespace tavrel::gtk
