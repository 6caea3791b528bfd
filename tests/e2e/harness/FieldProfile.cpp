#include "harness/FieldProfile.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's name for its result type would hide Program::Status.
#undef Status

#include <glib.h>

#include <fstream>
#include <stdexcept>

#include "harness/VirtualScreen.h"

namespace tavrel::e2e {
namespace {

namespace fs = std::filesystem;

// An X connection of the harness's own, for what XSession does not ask.
class Connection {
 public:
  explicit Connection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (display_ == nullptr) {
      throw std::runtime_error("cannot open X display " + display);
    }
  }
  ~Connection() { XCloseDisplay(display_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  [[nodiscard]] ::Display* Get() const { return display_; }
  [[nodiscard]] Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

  // The 32-bit values of a property of the root window.
  [[nodiscard]] std::vector<long> RootCardinals(const char* name) const {
    std::vector<long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), Intern(name), 0, 64, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
      if (format == 32) {
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
      }
      XFree(data);
    }
    return values;
  }

 private:
  ::Display* display_;
};

// A panel along the bottom of the screen, as a desktop's taskbar: a dock window that reserves
// its strip of the screen, which a window manager leaves out of the work area.
class Panel {
 public:
  explicit Panel(const std::string& display) : x_(display) {
    ::Display* d = x_.Get();
    const int top = VirtualScreen::kHeight - kTaskbarHeight;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x303030;
    window_ =
        XCreateWindow(d, DefaultRootWindow(d), 0, top, VirtualScreen::kWidth, kTaskbarHeight, 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
    const Atom dock = x_.Intern("_NET_WM_WINDOW_TYPE_DOCK");
    XChangeProperty(d, window_, x_.Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    // left, right, top, bottom, then the start and end of each strip.
    const long strut[12] = {0, 0, 0, kTaskbarHeight,           0, 0, 0, 0,
                            0, 0, 0, VirtualScreen::kWidth - 1};
    XChangeProperty(d, window_, x_.Intern("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(d, window_, x_.Intern("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    XSizeHints hints{};
    hints.flags = PPosition | PSize;
    hints.x = 0;
    hints.y = top;
    hints.width = VirtualScreen::kWidth;
    hints.height = kTaskbarHeight;
    XSetWMNormalHints(d, window_, &hints);
    XMapWindow(d, window_);
    XSync(d, False);
  }
  ~Panel() {
    XDestroyWindow(x_.Get(), window_);
    XSync(x_.Get(), False);
  }
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  // Whether the window manager has taken the panel's strip out of the work area it announces.
  [[nodiscard]] bool WorkAreaLeavesItOut() const {
    const std::vector<long> area = x_.RootCardinals("_NET_WORKAREA");
    if (area.size() >= 4) {
      return area[3] == VirtualScreen::kHeight - kTaskbarHeight;
    }
    // GNOME's window manager announces a work area per monitor instead.
    const std::vector<long> gtk_area = x_.RootCardinals("_GTK_WORKAREAS_D0");
    return gtk_area.size() >= 4 && gtk_area[3] == VirtualScreen::kHeight - kTaskbarHeight;
  }

 private:
  Connection x_;
  XWindow window_ = 0;
};

class BareScreen final : public FieldProfile {
 public:
  std::optional<std::string> Start(const FieldDesktop&) override { return std::nullopt; }
};

// A real window manager with a panel.
class WindowManager final : public FieldProfile {
 public:
  WindowManager(std::string executable, std::vector<std::string> arguments, bool wants_bus)
      : executable_(std::move(executable)),
        arguments_(std::move(arguments)),
        wants_bus_(wants_bus) {}

  std::optional<std::string> Start(const FieldDesktop& desktop) override {
    if (!fs::exists(executable_)) {
      return "no " + executable_ + ": install the packages of scripts/packages.txt";
    }
    if (wants_bus_) {
      desktop.StartSessionBus();
    }
    // The panel is there before the manager, which takes it over with the screen's other
    // windows (Openbox misses a dock that comes while it is still starting).
    panel_ = std::make_unique<Panel>(desktop.Display);
    Program& manager = desktop.StartPart(executable_, arguments_, {});
    const Connection x(desktop.Display);
    const Atom selection = x.Intern("WM_S0");
    // The manager owns its selection before it takes the screen's windows over; it names its
    // check window once it has.
    const auto ready = [&] {
      return XGetSelectionOwner(x.Get(), selection) != None &&
             !x.RootCardinals("_NET_SUPPORTING_WM_CHECK").empty();
    };
    if (!WaitFor([&] { return ready() || manager.Exited(); }) || manager.Exited()) {
      return executable_ + " did not become the window manager: " + manager.Status();
    }
    if (!WaitFor([&] { return panel_->WorkAreaLeavesItOut() || manager.Exited(); }) ||
        manager.Exited()) {
      return executable_ + " did not take the panel out of the work area: " + manager.Status();
    }
    return std::nullopt;
  }

  int PanelHeight() const override { return kTaskbarHeight; }

 private:
  std::string executable_;
  std::vector<std::string> arguments_;
  bool wants_bus_;
  std::unique_ptr<Panel> panel_;
};

// Runs a command to its end with the given environment; answers nothing when it succeeded, else
// what it said.
std::optional<std::string> RunToEnd(const std::vector<std::string>& argv,
                                    const std::map<std::string, std::string>& environment,
                                    std::string* output = nullptr) {
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  const std::vector<std::string> lines = EnvironmentLines(environment);
  std::vector<char*> envp;
  for (const std::string& line : lines) {
    envp.push_back(const_cast<char*>(line.c_str()));
  }
  envp.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  GError* error = nullptr;
  gint status = 0;
  const bool ran = g_spawn_sync(nullptr, args.data(), envp.data(), static_cast<GSpawnFlags>(0),
                                nullptr, nullptr, &out, &err, &status, &error);
  std::optional<std::string> failed;
  if (!ran) {
    failed = argv.front() + ": " + error->message;
    g_error_free(error);
  } else if (!g_spawn_check_wait_status(status, nullptr)) {
    failed = argv.front() + " failed: " + (err != nullptr ? err : "");
  } else if (output != nullptr) {
    *output = out != nullptr ? out : "";
  }
  g_free(out);
  g_free(err);
  return failed;
}

class NoCjkFont final : public FieldProfile {
 public:
  std::optional<std::string> Start(const FieldDesktop& desktop) override {
    // In the folders the engine's sandbox shows its web processes, so the pages see the same.
    const fs::path folder = desktop.Home.ConfigHome() / "fontconfig";
    fs::create_directories(folder);
    file_ = folder / "only-dejavu.conf";
    std::ofstream out{file_};
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
           "<fontconfig>\n"
           "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
           "  <cachedir>"
        << (desktop.Home.CacheHome() / "fontconfig").string()
        << "</cachedir>\n"
           "</fontconfig>\n";
    out.close();
    if (!out) {
      return "cannot write " + file_.string();
    }
    if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
      return "no DejaVu fonts: install fonts-dejavu-core";
    }
    // What the program will find: DejaVu, and no font for Chinese.
    std::map<std::string, std::string> environment = desktop.Home.Environment(desktop.Display);
    environment["FONTCONFIG_FILE"] = file_.string();
    std::string all;
    std::string chinese;
    if (auto failed = RunToEnd({"/usr/bin/fc-list", ":", "family"}, environment, &all)) {
      return failed;
    }
    if (auto failed = RunToEnd({"/usr/bin/fc-list", ":lang=zh", "family"}, environment, &chinese)) {
      return failed;
    }
    if (all.find("DejaVu Sans") == std::string::npos || !chinese.empty()) {
      return "the font configuration does not hold DejaVu alone: fonts " + all +
             "; fonts for Chinese " + chinese;
    }
    return std::nullopt;
  }

  std::map<std::string, std::string> ClientEnvironment() const override {
    return {{"FONTCONFIG_FILE", file_.string()}};
  }

 private:
  fs::path file_;
};

class KeyboardLayout final : public FieldProfile {
 public:
  explicit KeyboardLayout(std::string layout) : layout_(std::move(layout)) {}

  std::optional<std::string> Start(const FieldDesktop& desktop) override {
    return RunToEnd({"/usr/bin/setxkbmap", "-layout", layout_},
                    desktop.Home.Environment(desktop.Display));
  }

 private:
  std::string layout_;
};

}  // namespace

Box FieldProfile::Monitor() const {
  return {0, 0, VirtualScreen::kWidth, VirtualScreen::kHeight};
}

FieldProfileMaker BareScreenProfile() {
  return {"BareScreen", [] { return std::make_unique<BareScreen>(); }};
}

FieldProfileMaker MutterProfile() {
  return {"Mutter", [] {
            return std::make_unique<WindowManager>(
                "/usr/bin/mutter", std::vector<std::string>{"--x11", "--sm-disable"}, true);
          }};
}

FieldProfileMaker OpenboxProfile() {
  return {"Openbox", [] {
            return std::make_unique<WindowManager>("/usr/bin/openbox",
                                                   std::vector<std::string>{"--sm-disable"}, false);
          }};
}

FieldProfileMaker NoCjkFontProfile() {
  return {"NoCjkFont", [] { return std::make_unique<NoCjkFont>(); }};
}

FieldProfileMaker KeyboardLayoutProfile(const std::string& layout) {
  std::string name = "Layout" + layout;
  name[6] = static_cast<char>(g_ascii_toupper(name[6]));
  return {name, [layout] { return std::make_unique<KeyboardLayout>(layout); }};
}

std::string KeysymNameAt(const std::string& display, unsigned keycode) {
  const Connection x(display);
  const KeySym keysym = XkbKeycodeToKeysym(x.Get(), static_cast<KeyCode>(keycode), 0, 0);
  const char* name = keysym != NoSymbol ? XKeysymToString(keysym) : nullptr;
  return name != nullptr ? name : "";
}

std::string FieldProfileName(const ::testing::TestParamInfo<FieldProfileMaker>& info) {
  return info.param.Name;
}

void FieldTest::SetUp() {
  E2eTest::SetUp();
  if (HasFatalFailure()) {
    return;
  }
  profile_ = GetParam().Make();
  const FieldDesktop desktop{
      *sandbox_, VirtualScreen::Shared().Display(), OutputDir(),
      [this](const std::string& executable, const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& environment) -> Program& {
        return StartDesktopPart(executable, arguments, environment);
      },
      [this] { static_cast<void>(StartSessionBus()); }};
  const std::optional<std::string> failed = profile_->Start(desktop);
  ASSERT_FALSE(failed) << "the desktop " << GetParam().Name << " is not ready: " << *failed;
  // A connection opened before a profile changed the keyboard map would type with the old one.
  const std::string screen = profile_->ScreenDisplay().value_or(VirtualScreen::Shared().Display());
  const std::string program = profile_->ProgramDisplay().value_or(screen);
  try {
    x_ = std::make_unique<XSession>(program);
    if (program != screen) {
      screen_ = std::make_unique<XSession>(screen);
    }
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
  environment_changes_["DISPLAY"] = program;
  for (const auto& [name, value] : profile_->ClientEnvironment()) {
    environment_changes_[name] = value;
  }
}

void FieldTest::TearDown() {
  if (screen_) {
    // The program's server ends with the desktop's programs: its connection is closed first, and
    // the screen takes its place for what the base class still shows of the failure.
    x_ = std::move(screen_);
  }
  E2eTest::TearDown();
}

void FieldTest::SaveScreen(const std::string& name) {
  const fs::path shot = OutputDir() / (name + ".png");
  EXPECT_TRUE(Screen().CaptureScreen().SavePng(shot)) << "cannot save " << shot;
}

std::optional<std::pair<std::string, std::string>> WindowClass(const std::string& display,
                                                               XWindow window) {
  const Connection x(display);
  XClassHint hint{};
  if (XGetClassHint(x.Get(), window, &hint) == 0) {
    return std::nullopt;
  }
  std::pair<std::string, std::string> names{hint.res_name != nullptr ? hint.res_name : "",
                                            hint.res_class != nullptr ? hint.res_class : ""};
  XFree(hint.res_name);
  XFree(hint.res_class);
  return names;
}

}  // namespace tavrel::e2e
