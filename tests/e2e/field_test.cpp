// The program on the desktops players really have, each case under each desktop it depends on:
// the game window's fill, restore, edges and title bar and the launcher's drag under real window
// managers with a panel; the window menu and the exit question under those and with no font for
// Chinese; the launcher's Control+N under keyboard layouts with and without Latin letters.
// Screenshots of every run land in the test's output folder.
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/Artwork.h"
#include "harness/FieldProfile.h"
#include "harness/GamePages.h"
#include "harness/VirtualScreen.h"

namespace tavrel::e2e {
namespace {

const std::string kGamePath = "/game/121/start";

std::string Describe(const std::optional<WindowState>& window) {
  return window ? ::testing::PrintToString(*window) : std::string{"no such window"};
}

struct Geometry {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

void PrintTo(const Geometry& g, std::ostream* out) {
  *out << g.Width << "x" << g.Height << " at " << g.Left << "," << g.Top;
}

Geometry GeometryOf(const WindowState& window) {
  return {window.Left, window.Top, window.Width, window.Height};
}

// A drag as a hand makes it, which a window manager can follow: it starts its move or resize a
// moment after the press, so the pointer moves on a little until the window follows (moved
// says so), then to the end, and is released once the window has arrived (arrived says so).
// False when the window never followed.
bool HandDrag(XSession& x, Point from, int dx, int dy, const std::function<bool()>& moved,
              const std::function<bool()>& arrived) {
  x.MovePointer(from.X, from.Y);
  x.PressButton(1);
  int step = 0;
  const bool followed = WaitFor([&] {
    step = step % 4 + 1;
    x.MovePointer(from.X + dx * step / 8, from.Y + dy * step / 8);
    return moved();
  });
  x.MovePointer(from.X + dx, from.Y + dy);
  const bool there = followed && WaitFor(arrived);
  x.ReleaseButton(1);
  // The next press must reach the window, not the window manager still ending this drag.
  return WaitFor([&] { return x.PointerFree(); }) && there;
}

class FieldGame : public FieldTest {
 protected:
  // The game window once its page shows.
  std::optional<WindowState> RunGame() {
    server_->Route(kGamePath, {GamePage("Tavrel")});
    server_->Route(
        "/login/121",
        {LaunchingLoginPage({.How = LaunchBy::PostForm,
                             .Addresses = {"client://loadgame|" + Address(kGamePath)}})});
    Start(121);
    const Seen game = WaitForWindow("Form2", [](const WindowState& w) { return w.Viewable; });
    EXPECT_TRUE(game.Held) << "the game window is not shown: " << Describe(game.Last);
    if (!game.Held) {
      return std::nullopt;
    }
    // Where the game page shows on the screen: a compositor may place the window only after
    // the X server shows it mapped.
    std::optional<WindowState> now;
    EXPECT_TRUE(WaitFor([&] {
      now = x_->FindWindow(program_->Pid(), "Form2");
      if (!now) {
        return false;
      }
      const ScreenPoint centre = GamePageCentre(*now);
      return Screen().Capture(centre.X, centre.Y, 1, 1).At(0, 0) == kGamePageColour;
    })) << "the game page does not show in the window "
        << Describe(now);
    return x_->FindWindow(program_->Pid(), "Form2");
  }

  // The work area the desktop leaves the window: the player's monitor less the profile's panel.
  [[nodiscard]] Geometry WorkArea() {
    const Box monitor = Profile().Monitor();
    return {monitor.Left, monitor.Top, monitor.Width, monitor.Height - Profile().PanelHeight()};
  }

  // Four fifths of the work area, centred in it.
  [[nodiscard]] Geometry Restored() {
    const Geometry work = WorkArea();
    const int width = static_cast<int>(static_cast<float>(work.Width) * 0.8f);
    const int height = static_cast<int>(static_cast<float>(work.Height) * 0.8f);
    return {work.Left + (work.Width - width) / 2, work.Top + (work.Height - height) / 2, width,
            height};
  }

  // Waits until the game window has that geometry; answers the last one seen otherwise.
  [[nodiscard]] Seen WaitForGeometry(const Geometry& expected) {
    return WaitForWindow("Form2", [&](const WindowState& w) { return GeometryOf(w) == expected; });
  }

  // The middle of the title bar's size button (fill or restore, which share a place).
  [[nodiscard]] static Point SizeButton(const WindowState& game) {
    return {game.Left + game.Width - 2 - 5 - 124 + 62 + 15, game.Top + 2 + 15};
  }
  // The top-left corner of the title bar's exit button, the last of its buttons.
  [[nodiscard]] static Point ExitButton(const Geometry& game) {
    return {game.Left + game.Width - 2 - 5 - 31, game.Top + 2};
  }
  [[nodiscard]] static Point MenuButton(const WindowState& game) {
    return {game.Left + game.Width - 2 - 5 - 124 + 15, game.Top + 2 + 15};
  }
  // A place of the title bar with nothing on it but its background.
  [[nodiscard]] static Point TitleBar(const WindowState& game) {
    return {game.Left + 600, game.Top + 2 + 15};
  }

  // A double click as a hand makes it: the first press is held for a moment, long enough for the
  // program to take it up before the release, and the second click follows at once.
  void DoubleClick(Point at) {
    constexpr std::chrono::milliseconds kHeld{100};
    x_->MovePointer(at.X, at.Y);
    x_->PressButton(1);
    std::this_thread::sleep_for(kHeld);
    x_->ReleaseButton(1);
    x_->Click(at.X, at.Y);
  }
};

// --- Fill, restore, edges -----------------------------------------------------------------------

using FieldWindows = FieldGame;

// The size button fills the work area and restores four fifths of it, centred. Under GNOME's
// window manager the restore button once left the window in the corner: it moved the window
// before it made it smaller, which that manager refuses for a window as large as the work area.
TEST_P(FieldWindows, FillAndRestoreByTheTitleBarsButton) {
  const auto game = RunGame();
  ASSERT_TRUE(game);
  const Geometry filled = {0, 0, WorkArea().Width, WorkArea().Height};

  const Point fill = SizeButton(*game);
  x_->Click(fill.X, fill.Y);
  const Seen after_fill = WaitForGeometry(filled);
  SaveScreen("filled");
  ASSERT_TRUE(after_fill.Held) << "after the fill button the window is "
                               << Describe(after_fill.Last);

  const Point restore = SizeButton(*after_fill.Last);
  x_->Click(restore.X, restore.Y);
  const Seen after_restore = WaitForGeometry(Restored());
  SaveScreen("restored");
  EXPECT_TRUE(after_restore.Held) << "after the restore button the window is "
                                  << Describe(after_restore.Last) << ", not "
                                  << ::testing::PrintToString(Restored());
}

// The margin's corner sizes the window and the title bar moves it, through the window manager
// where there is one.
TEST_P(FieldWindows, TheCornerSizesAndTheTitleBarMovesTheWindow) {
  const auto game = RunGame();
  ASSERT_TRUE(game);
  const Geometry before = GeometryOf(*game);
  const auto now = [&] {
    const auto window = x_->FindWindow(program_->Pid(), "Form2");
    return window ? GeometryOf(*window) : Geometry{};
  };

  const Geometry moved = {before.Left + 40, before.Top + 30, before.Width, before.Height};
  EXPECT_TRUE(HandDrag(
      *x_, {before.Left + 600, before.Top + 17}, 40, 30, [&] { return now() != before; },
      [&] { return now() == moved; }))
      << "after a drag of the title bar by (40,30) from " << ::testing::PrintToString(before)
      << " the window is " << ::testing::PrintToString(now());
  ASSERT_EQ(now(), moved);

  const Geometry sized = {moved.Left, moved.Top, moved.Width - 100, moved.Height - 60};
  EXPECT_TRUE(HandDrag(
      *x_, {moved.Left + moved.Width - 1, moved.Top + moved.Height - 1}, -100, -60,
      [&] { return now() != moved; }, [&] { return now() == sized; }))
      << "after a drag of the bottom-right corner by (-100,-60) the window is "
      << ::testing::PrintToString(now());
  ASSERT_EQ(now(), sized);

  // The title bar still moves the window after a resize.
  const Geometry back = {sized.Left - 40, sized.Top - 30, sized.Width, sized.Height};
  EXPECT_TRUE(HandDrag(
      *x_, {sized.Left + 600, sized.Top + 17}, -40, -30, [&] { return now() != sized; },
      [&] { return now() == back; }))
      << "after a drag of the title bar by (-40,-30) the window is "
      << ::testing::PrintToString(now());
  SaveScreen("moved");
}

INSTANTIATE_TEST_SUITE_P(Desktops, FieldWindows,
                         ::testing::Values(BareScreenProfile(), MutterProfile(), OpenboxProfile()),
                         FieldProfileName);

using FieldDoubleClick = FieldGame;

// A double click on the title bar fills the work area, a second one restores the window. The
// first press of each asks for a move, which must not reach the window manager before the
// pointer moves: mutter takes it up after the release and keeps the pointer for the next press.
// (Without a window manager, GTK's own stand-in for the move would take the second press.)
TEST_P(FieldDoubleClick, OnTheTitleBarFillsAndRestores) {
  const auto game = RunGame();
  ASSERT_TRUE(game);
  DoubleClick({game->Left + 600, game->Top + 17});
  const Seen filled = WaitForGeometry({0, 0, WorkArea().Width, WorkArea().Height});
  ASSERT_TRUE(filled.Held) << "after a double click on the title bar the window is "
                           << Describe(filled.Last);
  // Elsewhere on the bar: a double click at the same place of the window so soon after the
  // first would count as a triple click.
  DoubleClick({filled.Last->Left + 700, filled.Last->Top + 17});
  const Seen restored = WaitForGeometry(Restored());
  SaveScreen("restored");
  EXPECT_TRUE(restored.Held) << "after a second double click the window is "
                             << Describe(restored.Last);
}

INSTANTIATE_TEST_SUITE_P(Desktops, FieldDoubleClick,
                         ::testing::Values(BareScreenProfile(), MutterProfile(), OpenboxProfile()),
                         FieldProfileName);

using FieldLauncher = FieldTest;

// The launcher drags by its picture under a window manager as on a bare screen.
TEST_P(FieldLauncher, ThePictureDragsTheLauncher) {
  Start(121);
  const Seen shown = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(shown.Held) << "the launcher is not shown: " << Describe(shown.Last);
  ASSERT_TRUE(WaitFor([&] {
    const auto now = x_->FindWindow(program_->Pid(), "Form1");
    return now && x_->Capture(now->Left + kPanelLeft + kPanelWidth / 2,
                              now->Top + kPanelTop + kPanelHeight / 2, 1, 1)
                          .At(0, 0) == kLoginPageColour;
  })) << "no login page in the launcher";
  const WindowState launcher = *x_->FindWindow(program_->Pid(), "Form1");

  // The picture in the arch.
  const auto at = [&](int left, int top) {
    const auto now = x_->FindWindow(program_->Pid(), "Form1");
    return now && now->Left == left && now->Top == top;
  };
  const bool moved = HandDrag(
      *x_, {launcher.Left + 200, launcher.Top + 345}, 40, 30,
      [&] { return !at(launcher.Left, launcher.Top); },
      [&] { return at(launcher.Left + 40, launcher.Top + 30); });
  SaveScreen("dragged");
  EXPECT_TRUE(moved) << "after a drag by (40,30) from " << launcher.Left << "," << launcher.Top
                     << " the launcher is " << Describe(x_->FindWindow(program_->Pid(), "Form1"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, FieldLauncher,
                         ::testing::Values(BareScreenProfile(), MutterProfile(), OpenboxProfile()),
                         FieldProfileName);

// --- The window menu and the exit question ------------------------------------------------------

// Pixels of the image that differ from its commonest colour (its background): the text and the
// lines drawn on it.
int Ink(const Image& image) {
  std::map<int, int> counts;
  for (const Rgb& pixel : image.Pixels) {
    ++counts[(pixel.Red << 16) | (pixel.Green << 8) | pixel.Blue];
  }
  int commonest = 0;
  for (const auto& [colour, count] : counts) {
    commonest = std::max(commonest, count);
  }
  return static_cast<int>(image.Pixels.size()) - commonest;
}

// How many pixels of the rectangle at (left, top) differ between two captures of the screen.
int Changed(const Image& before, const Image& after, int left, int top, int width, int height) {
  int changed = 0;
  for (int y = std::max(top, 0); y < std::min(top + height, after.Height); ++y) {
    for (int x = std::max(left, 0); x < std::min(left + width, after.Width); ++x) {
      changed += before.At(x, y) == after.At(x, y) ? 0 : 1;
    }
  }
  return changed;
}

// Whether a window shows a drawing of its own with text on it: most of its pixels differ from
// what was on the screen before it came (an unpainted window shows what lies below), and it has
// ink.
bool DrawnWithText(XSession& x, const Image& before, const WindowState& window) {
  const Image now = x.CaptureScreen();
  const Image inside = x.Capture(window.Left, window.Top, window.Width, window.Height);
  return 2 * Changed(before, now, window.Left, window.Top, window.Width, window.Height) >
             window.Width * window.Height &&
         Ink(inside) > 100;
}

// A menu on the screen: a window placed by its program itself, of a menu's size (GTK keeps
// helper windows of its own mapped off the screen; a window manager keeps one over the whole
// screen below every other).
std::optional<WindowState> ShownMenu(XSession& x) {
  for (const WindowState& window : x.ShownTopLevels()) {
    if (window.OverrideRedirect && window.Width > 20 && window.Height > 20 &&
        window.Width < VirtualScreen::kWidth / 2 && window.Height < VirtualScreen::kHeight / 2 &&
        window.Left + window.Width > 0 && window.Top + window.Height > 0) {
      return window;
    }
  }
  return std::nullopt;
}

using FieldMenus = FieldGame;

// The window menu and the exit question, written in Chinese, show their texts; with no font for
// Chinese (the package depends on one) GTK draws boxes in their place, which the screenshots show.
TEST_P(FieldMenus, TheWindowMenuAndTheExitQuestionShowTheirTexts) {
  const auto game = RunGame();
  ASSERT_TRUE(game);

  const Image before_menu = x_->CaptureScreen();
  const Point menu_button = MenuButton(*game);
  x_->Click(menu_button.X, menu_button.Y);
  std::optional<WindowState> menu;
  ASSERT_TRUE(WaitFor([&] {
    menu = ShownMenu(*x_);
    return menu && DrawnWithText(*x_, before_menu, *menu);
  })) << "no window menu with text on the screen: "
      << (menu ? ::testing::PrintToString(*menu) : std::string{"no menu"});
  ASSERT_TRUE(x_->Capture(menu->Left, menu->Top, menu->Width, menu->Height)
                  .SavePng(OutputDir() / "window-menu.png"));
  SaveScreen("window-menu-on-screen");
  x_->PressKeys({"Escape"});
  ASSERT_TRUE(WaitFor([&] { return !ShownMenu(*x_); })) << "the menu stays after Escape";

  const Image before_question = x_->CaptureScreen();
  x_->RequestClose(game->Id);
  const Seen asked = WaitForWindow("MessageBox", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(asked.Held) << "no question after a close request: " << Describe(asked.Last);
  EXPECT_EQ(asked.Last->Title, "提示");
  std::optional<WindowState> question;
  EXPECT_TRUE(WaitFor([&] {
    question = x_->FindWindow(program_->Pid(), "MessageBox");
    return question && DrawnWithText(*x_, before_question, *question);
  })) << "the question shows no text of its own";
  SaveScreen("question");
  // "否" keeps the game: the player clicks into the question and answers with its key.
  x_->Click(asked.Last->Left + asked.Last->Width / 2, asked.Last->Top + 10);
  x_->PressKeys({"Alt_L", "n"});
  EXPECT_TRUE(WaitFor([&] {
    const auto box = x_->FindWindow(program_->Pid(), "MessageBox");
    const auto shown = x_->FindWindow(program_->Pid(), "Form2");
    return !(box && box->Viewable) && shown && shown->Viewable;
  })) << "after \"no\" the question stays or the game window went";
  EXPECT_EQ(program_->Status(), "running");
}

INSTANTIATE_TEST_SUITE_P(Desktops, FieldMenus,
                         ::testing::Values(BareScreenProfile(), MutterProfile(), OpenboxProfile(),
                                           NoCjkFontProfile()),
                         FieldProfileName);

// --- Control+N under keyboard layouts -----------------------------------------------------------

// A login page that reports each key-down (its key, the physical key's code and Control) and
// opens a window on Control+N as a browser's own key would.
std::string KeyReportingPage() {
  return ColourPage(
      "Keys", kLoginPageColour,
      "<script>"
      "document.addEventListener('keydown', function(e) {"
      "  fetch('/report?key=' + encodeURIComponent(e.key) + '&code=' + e.code + '&ctrl=' +"
      "        (e.ctrlKey ? 1 : 0));"
      "  if (e.ctrlKey && e.code == 'KeyN') window.open('/links/control-n');"
      "});"
      "</script>");
}

using FieldKeys = FieldTest;

// The launcher drops Control with the N key whatever the layout types on it (т under Russian),
// as a player means it; the page still gets the N key alone and Control with other keys.
TEST_P(FieldKeys, ControlNIsDroppedOnTheNKeyInEveryLayout) {
  server_->Route("/login/121", {KeyReportingPage()});
  Start(121);
  const Seen shown = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(shown.Held) << "the launcher is not shown: " << Describe(shown.Last);
  const WindowState& launcher = *shown.Last;
  const Point page{launcher.Left + kPanelLeft + kPanelWidth / 2,
                   launcher.Top + kPanelTop + kPanelHeight / 2};
  ASSERT_TRUE(WaitFor([&] {
    return x_->Capture(page.X, page.Y, 1, 1).At(0, 0) == kLoginPageColour;
  })) << "no login page in the launcher";
  x_->Click(page.X, page.Y);

  // X key codes of the N and B keys (the kernel's key numbers plus 8).
  const std::string display = VirtualScreen::Shared().Display();
  const std::string n_key = KeysymNameAt(display, 57);
  const std::string b_key = KeysymNameAt(display, 56);
  ASSERT_FALSE(n_key.empty() || b_key.empty()) << "the keyboard map has no N or B key";
  x_->PressKeys({"Control_L", n_key});
  x_->PressKeys({n_key});
  x_->PressKeys({"Control_L", b_key});

  const auto reported = [&](const std::string& code, bool ctrl) {
    return server_->WaitForRequest(
        [&](const Request& r) {
          return r.Path() == "/report" &&
                 r.Target.find("code=" + code + "&ctrl=" + (ctrl ? "1" : "0")) != std::string::npos;
        },
        std::chrono::milliseconds{0});
  };
  // Control+B comes last: once it is there, whatever came before it is there too.
  EXPECT_TRUE(WaitFor([&] { return reported("KeyB", true).has_value(); }))
      << "Control with the B key (" << b_key << ") did not reach the page";
  const auto n_alone = reported("KeyN", false);
  EXPECT_TRUE(n_alone) << "the N key (" << n_key << ") alone did not reach the page";
  const auto control_n = reported("KeyN", true);
  EXPECT_FALSE(control_n) << "Control with the N key reached the page: " << control_n->Target;
  EXPECT_FALSE(
      server_->WaitForRequest([](const Request& r) { return r.Path() == "/links/control-n"; },
                              std::chrono::milliseconds{0}))
      << "the page opened a window on Control+N";
}

INSTANTIATE_TEST_SUITE_P(Layouts, FieldKeys,
                         ::testing::Values(BareScreenProfile(), KeyboardLayoutProfile("ru"),
                                           KeyboardLayoutProfile("de"),
                                           KeyboardLayoutProfile("fr")),
                         FieldProfileName);

// --- A desktop that places a filled window itself -----------------------------------------------

using FieldPlacement = FieldGame;

// A filled window the desktop puts elsewhere than at its monitor's corner keeps to what shows of
// the work area there, so its title bar's buttons stay in the player's reach, and its restore
// button restores. Weston keeps a window where it placed it whatever the program asks: a fill
// only sizes it there, to the work area of the monitor that holds it (a second monitor, taller
// than the first, under WestonTwoMonitors), and a restore to four fifths of that. On the bare
// screen the test moves the filled window as a desktop would.
TEST_P(FieldPlacement, AFilledWindowPlacedByTheDesktopKeepsToTheScreen) {
  const Picture exit("game/exit-normal.png");
  ASSERT_TRUE(exit.pixbuf) << "the build made no exit button";
  // Whether the screen shows the exit button of a window of that geometry, as the player sees it.
  const auto exit_shown = [&](const Geometry& window) {
    const Point at = ExitButton(window);
    return DifferingPixels(exit, Screen().Capture(at.X, at.Y, exit.Width(), exit.Height()), 0, 0) ==
           0;
  };
  auto game = RunGame();
  ASSERT_TRUE(game);
  // Weston shows the window at its place before it tells the program's X server, which goes on
  // reporting where the window was asked to go for a moment: a button's place taken from there
  // would miss. The exit button on the screen where the X server has it says both agree. The
  // whole window lies on the player's monitor, a smaller one than the primary too, whose work
  // area gives the window its first size.
  const Box monitor = Profile().Monitor();
  const auto on_monitor = [&](const WindowState& w) {
    return monitor.Contains(w.Left, w.Top) &&
           monitor.Contains(w.Left + w.Width - 1, w.Top + w.Height - 1);
  };
  ASSERT_TRUE(WaitFor([&] {
    game = x_->FindWindow(program_->Pid(), "Form2");
    return game && on_monitor(*game) && exit_shown(GeometryOf(*game));
  })) << "the game window does not show whole on the player's monitor where its X server has it: "
      << Describe(game);
  const Geometry work = WorkArea();

  // The window menu opens below the title bar's buttons where the window shows. Weston moves the
  // window's frame after the window's last configure: the program learns its place from the
  // server as the pointer comes, or its menus and the edges of its hit test stay where the
  // window is no longer (a press on the size button then starts a resize at the right edge).
  // Learning it, the program sizes the window for the monitor that holds it, if it has not yet.
  // A press in the same instant would open the menu where the program asked the window to go,
  // centred, a place Weston refuses; so the pointer comes first, as the player's does, and the
  // click waits for the window's size on that monitor.
  Screen().MovePointer(MenuButton(*game).X, MenuButton(*game).Y);
  const Geometry sized = Restored();
  ASSERT_TRUE(WaitFor([&] {
    game = x_->FindWindow(program_->Pid(), "Form2");
    return game && on_monitor(*game) && game->Width == sized.Width &&
           game->Height == sized.Height && exit_shown(GeometryOf(*game));
  })) << "the game window does not take its size on the player's monitor ("
      << ::testing::PrintToString(sized) << ") as the pointer comes: " << Describe(game);
  const Point menu_button = MenuButton(*game);
  Screen().Click(menu_button.X, menu_button.Y);
  const Point menu_place{game->Left + game->Width - 2 - 5 - 124 + 31 - 150, game->Top + 2 + 20};
  std::optional<WindowState> menu;
  EXPECT_TRUE(WaitFor([&] {
    menu = ShownMenu(*x_);
    return menu && menu->Left == menu_place.X && menu->Top == menu_place.Y;
  })) << "the window menu is not at "
      << menu_place << ": " << (menu ? ::testing::PrintToString(*menu) : std::string{"no menu"})
      << "; the game window, clicked at " << menu_button << " when it was " << Describe(game)
      << ", is now " << Describe(x_->FindWindow(program_->Pid(), "Form2"));
  Screen().PressKeys({"Escape"});
  ASSERT_TRUE(WaitFor([&] { return !ShownMenu(*x_); })) << "the menu stays after Escape";

  const Point fill = SizeButton(*game);
  Screen().Click(fill.X, fill.Y);
  Point place{game->Left, game->Top};
  if (Profile().KeepsPlaces()) {
    ASSERT_TRUE(place.X > work.Left || place.Y > work.Top)
        << "the desktop placed the window at the work area's corner, where a fill needs no move: "
        << Describe(game);
  } else {
    const Seen filled = WaitForGeometry(work);
    ASSERT_TRUE(filled.Held) << "the window does not fill the work area: " << Describe(filled.Last);
    place = {600, 200};
    x_->MoveWindow(filled.Last->Id, place.X, place.Y);
  }
  const Geometry shown = {place.X, place.Y, std::min(work.Width, work.Left + work.Width - place.X),
                          std::min(work.Height, work.Top + work.Height - place.Y)};
  const Seen kept = WaitForGeometry(shown);
  ASSERT_TRUE(kept.Held) << "the filled window placed by the desktop at " << place << " is "
                         << Describe(kept.Last) << ", not " << ::testing::PrintToString(shown);
  EXPECT_TRUE(WaitFor([&] { return exit_shown(shown); }))
      << "the screen does not show the exit button of the filled window";
  SaveScreen("placed-while-filled");

  // Its restore button is on the screen and restores, where the desktop lets the window go.
  const Point restore = SizeButton(*kept.Last);
  ASSERT_LT(restore.X, work.Left + work.Width);
  Screen().Click(restore.X, restore.Y);
  Geometry restored = Restored();
  if (Profile().KeepsPlaces()) {
    restored.Left = place.X;
    restored.Top = place.Y;
  }
  const Seen back = WaitForGeometry(restored);
  EXPECT_TRUE(back.Held) << "after the restore button the window is " << Describe(back.Last)
                         << ", not " << ::testing::PrintToString(restored);
  EXPECT_TRUE(WaitFor([&] { return exit_shown(restored); }))
      << "the screen does not show the exit button of the restored window";
  SaveScreen("restored");
}

INSTANTIATE_TEST_SUITE_P(Desktops, FieldPlacement,
                         ::testing::Values(BareScreenProfile(), WestonProfile(),
                                           WestonTwoMonitorsProfile(),
                                           WestonSmallSecondMonitorProfile()),
                         FieldProfileName);

}  // namespace
}  // namespace tavrel::e2e
