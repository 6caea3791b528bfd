// Plays the demo road on an X server with nobody at the screen: starts the client built for the
// demo portal in a home of its own, waits for the login page, signs in through the pointer and
// keyboard (XTest) as a player would, waits for the game page, saves a picture of each window and
// ends the client with the game window's exit button; then starts it again in the same home, where
// the login page remembers the name, and closes the launcher. Each step says what it saw; the
// first step that does not happen ends the run with a message and exit code 1.
//
//   tavrel_demo_driver --program FILE --events FILE --out DIR [--name NAME]
//
// The portal writes what its pages showed to the events file (demo/portal.py). Each picture is
// saved twice in DIR: whole (launcher.png, game.png) and as a small copy for the README
// (launcher-small.png, game-small.png).

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "WindowShape.h"
#include "harness/Program.h"
#include "harness/Sandbox.h"
#include "harness/WaitFor.h"
#include "harness/XSession.h"

namespace {

using namespace tavrel::e2e;
namespace demo = tavrel::demo;
namespace fs = std::filesystem;
using Pixbuf = std::unique_ptr<GdkPixbuf, void (*)(gpointer)>;

// Flat colours of the portal's pages (LOGIN_CARD and GAME_HEADER in demo/portal.py).
constexpr Rgb kLoginCard{0x24, 0x16, 0x0c};
constexpr Rgb kGameHeader{0x2a, 0x1a, 0x0e};

// Where the login page's controls are, in the page's own coordinates (demo/portal.py), and where
// the page sits in the launcher: the browser panel at 370,195, the browser 3 pixels left of and
// 2 above the panel's corner once a document has completed.
constexpr int kPageLeft = 370 - 3;
constexpr int kPageTop = 195 - 2;
constexpr Point kNameField{460, 117};
constexpr Point kPasswordField{460, 179};
constexpr Point kRememberBox{333, 230};
constexpr Point kSubmitButton{466, 274};

// The middle of the launcher's close button.
constexpr Point kCloseButton{1050 + 18, 60 + 18};

// The game window's exit button: the last of the title bar's buttons, whose group ends five
// pixels before the window's two-pixel border on the right.
constexpr int kExitFromRight = 2 + 5 + 124 - 93 - 15;
constexpr int kExitFromTop = 2 + 15;

constexpr std::size_t kSmallLimit = 200 * 1024;

struct Options {
  fs::path Program;
  fs::path Events;
  fs::path Out;
  std::string Name = "Aria";
};

struct StepFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Each line carries the seconds since the driver started, so a slow step shows.
void Say(const std::string& line) {
  static const auto start = std::chrono::steady_clock::now();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%6.1f s", elapsed.count());
  std::cout << "demo: [" << stamp << "] " << line << std::endl;
}

void Require(bool held, const std::string& what) {
  if (!held) {
    throw StepFailed(what);
  }
}

std::vector<std::string> EventLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

bool HasEvent(const fs::path& file, const std::string& line) {
  for (const std::string& seen : EventLines(file)) {
    if (seen == line) {
      return true;
    }
  }
  return false;
}

std::size_t CountColour(const Image& image, Rgb colour) {
  std::size_t count = 0;
  for (const Rgb& pixel : image.Pixels) {
    count += pixel == colour ? 1U : 0U;
  }
  return count;
}

Image CaptureWindow(XSession& x, const WindowState& window) {
  return x.Capture(window.Left, window.Top, window.Width, window.Height);
}

// The picture of a window with what is see-through in its shape left transparent.
Pixbuf WindowPicture(const std::string& display, const WindowState& window, const Image& image) {
  Pixbuf pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.Width, image.Height),
                g_object_unref);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const Rgb pixel = image.At(x, y);
      guchar* out = pixels + y * stride + x * 4;
      out[0] = pixel.Red;
      out[1] = pixel.Green;
      out[2] = pixel.Blue;
      out[3] = 0;
    }
  }
  for (const demo::ShapeRectangle& r : demo::BoundingShape(display, window.Id)) {
    for (int y = std::max(0, r.Top); y < std::min(image.Height, r.Top + r.Height); ++y) {
      for (int x = std::max(0, r.Left); x < std::min(image.Width, r.Left + r.Width); ++x) {
        pixels[y * stride + x * 4 + 3] = 255;
      }
    }
  }
  return pixbuf;
}

bool SavePicture(GdkPixbuf* pixbuf, const fs::path& path) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  GError* error = nullptr;
  const bool saved =
      gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, "compression", "9", nullptr);
  if (error != nullptr) {
    g_error_free(error);
  }
  return saved;
}

// A copy small enough for the README: scaled down until the file is under the limit.
bool SaveSmallPicture(GdkPixbuf* pixbuf, const fs::path& path, int max_width) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  double scale = width > max_width ? static_cast<double>(max_width) / width : 1.0;
  for (int attempt = 0; attempt < 8; ++attempt, scale *= 0.85) {
    const Pixbuf small(
        gdk_pixbuf_scale_simple(pixbuf, std::max(1, static_cast<int>(width * scale)),
                                std::max(1, static_cast<int>(height * scale)), GDK_INTERP_HYPER),
        g_object_unref);
    std::error_code error;
    if (small && SavePicture(small.get(), path) && fs::file_size(path, error) < kSmallLimit &&
        !error) {
      return true;
    }
  }
  return false;
}

void SaveWindowPictures(XSession& x, const std::string& display, const WindowState& window,
                        const Options& options, const std::string& name, int small_width) {
  const Image image = CaptureWindow(x, window);
  const Pixbuf pixbuf = WindowPicture(display, window, image);
  const fs::path path = options.Out / (name + ".png");
  const fs::path small = options.Out / (name + "-small.png");
  const bool saved = SavePicture(pixbuf.get(), path);
  const bool small_saved = saved && SaveSmallPicture(pixbuf.get(), small, small_width);
  Require(saved, "could not write " + path.string());
  Require(small_saved, "could not write " + small.string() + " under 200 KB");
  Say("saved " + path.string() + " and a small copy, " + small.filename().string());
}

std::optional<WindowState> Window(XSession& x, Program& program, const std::string& role) {
  return x.FindWindow(program.Pid(), role);
}

bool Shown(XSession& x, Program& program, const std::string& role) {
  const auto window = Window(x, program, role);
  return window && window->Viewable;
}

void ClickPage(XSession& x, const WindowState& launcher, Point at) {
  x.Click(launcher.Left + kPageLeft + at.X, launcher.Top + kPageTop + at.Y);
}

void Road(const Options& options) {
  const char* display = std::getenv("DISPLAY");
  Require(display != nullptr && *display != '\0', "no X display: run it under xvfb-run");
  XSession x(display);
  x.PaintDesktop(Rgb{0x30, 0x30, 0x30});

  Sandbox sandbox;
  Launch launch;
  launch.Executable = options.Program;
  launch.WorkingDirectory = sandbox.Home();
  launch.Environment = sandbox.Environment(display);
  // xvfb-run's server asks for its cookie.
  if (const char* authority = std::getenv("XAUTHORITY")) {
    launch.Environment["XAUTHORITY"] = authority;
  }
  launch.Log = options.Out / "client.log";
  Program program(launch);
  Say("started " + options.Program.filename().string() +
      " in a home of its own (log: " + launch.Log.string() + ")");

  Require(
      WaitFor([&] { return Shown(x, program, "Form1") || program.Exited(); }) && !program.Exited(),
      "the launcher window did not appear (client " + program.Status() + ")");
  Say("the launcher window is shown");

  WindowState launcher;
  Require(
      WaitFor([&] {
        const auto window = Window(x, program, "Form1");
        if (!window || !window->Viewable || !HasEvent(options.Events, "login-page-shown name=")) {
          return false;
        }
        launcher = *window;
        return CountColour(CaptureWindow(x, launcher), kLoginCard) > 20000;
      }),
      "the launcher did not show the portal's login page");
  Say("the launcher shows the portal's login page");
  SaveWindowPictures(x, display, launcher, options, "launcher", 760);

  // Keys go to whichever field has the focus when the page gets them, so each field is typed
  // into only once the page has said it has the focus.
  // The page takes keys and clicks on separate ways, so each step waits until the page has
  // said the last one arrived: a click before the typed name has arrived would cut it short.
  ClickPage(x, launcher, kNameField);
  Require(WaitFor([&] { return HasEvent(options.Events, "focus field=name"); }),
          "clicking the name field did not focus it");
  x.PressKeys({"Control_L", "a"});
  x.Type(options.Name);
  Require(
      WaitFor([&] { return HasEvent(options.Events, "typed field=name value=" + options.Name); }),
      "the name field did not receive the typed name");
  ClickPage(x, launcher, kPasswordField);
  Require(WaitFor([&] { return HasEvent(options.Events, "focus field=password"); }),
          "clicking the password field did not focus it");
  const std::string password = "secret";
  x.Type(password);
  Require(WaitFor([&] {
            return HasEvent(options.Events,
                            "typed field=password length=" + std::to_string(password.size()));
          }),
          "the password field did not receive the typed password");
  ClickPage(x, launcher, kRememberBox);
  Say("typed the name \"" + options.Name + "\" and a password; pressing \"Enter the realm\"");
  ClickPage(x, launcher, kSubmitButton);

  const std::string login = "login name=" + options.Name + " remember=1";
  Require(WaitFor([&] { return HasEvent(options.Events, login); }),
          "the portal received no login POST for " + options.Name);
  Say("the portal received the login form's POST body (" + login + ")");

  Require(WaitFor([&] { return Shown(x, program, "Form2") && !Shown(x, program, "Form1"); }),
          "the game window did not take over from the launcher");
  Say("the launcher is hidden and the game window is shown");

  const std::string shown = "game-page-shown name=" + options.Name;
  WindowState game;
  Require(WaitFor([&] {
            const auto window = Window(x, program, "Form2");
            if (!window || !window->Viewable || !HasEvent(options.Events, shown)) {
              return false;
            }
            game = *window;
            return CountColour(CaptureWindow(x, game), kGameHeader) > 10000;
          }),
          "the game window did not show the game page for " + options.Name);
  Say("the game window shows the game page, which greets " + options.Name);
  SaveWindowPictures(x, display, game, options, "game", 760);

  x.Click(game.Left + game.Width - kExitFromRight, game.Top + kExitFromTop);
  Require(WaitFor([&] { return program.Exited(); }),
          "the game window's exit button did not end the client");
  Require(program.ExitCode() == 0, "the client ended: " + program.Status());
  Say("the exit button ended the client with exit code 0");

  // The player comes back: the login page fills in the name that "Remember me" kept.
  launch.Log = options.Out / "client-again.log";
  Program again(launch);
  const std::string remembered = "login-page-shown name=" + options.Name;
  Require(WaitFor([&] { return HasEvent(options.Events, remembered) || again.Exited(); }) &&
              !again.Exited(),
          "started again, the login page did not remember " + options.Name + " (client " +
              again.Status() + ")");
  Say("started the client again: the login page remembers " + options.Name);
  const auto back = Window(x, again, "Form1");
  Require(back && back->Viewable, "started again, the launcher window is not shown");
  x.Click(back->Left + kCloseButton.X, back->Top + kCloseButton.Y);
  Require(WaitFor([&] { return again.Exited(); }),
          "the launcher's close button did not end the client");
  Require(again.ExitCode() == 0, "the client ended: " + again.Status());
  Say("the launcher's close button ended the client with exit code 0");
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--program") {
      options.Program = value;
    } else if (key == "--events") {
      options.Events = value;
    } else if (key == "--out") {
      options.Out = value;
    } else if (key == "--name") {
      options.Name = value;
    } else {
      return std::nullopt;
    }
  }
  if (argc % 2 == 0 || options.Program.empty() || options.Events.empty() || options.Out.empty() ||
      options.Name.empty()) {
    return std::nullopt;
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::cerr << "usage: " << argv[0] << " --program FILE --events FILE --out DIR [--name NAME]\n";
    return 2;
  }
  try {
    std::error_code ignored;
    fs::create_directories(options->Out, ignored);
    Road(*options);
  } catch (const std::exception& error) {
    std::cerr << "demo: FAILED: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
