// The launcher window under the player's hands: its shape lets the pointer through where the
// picture is see-through, the picture drags the window, the first blank page says it is loading,
// the login page gets no Control+N and no context menu, and a build without a channel loads a
// typed address.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/E2eTest.h"

namespace tavrel::e2e {
namespace {

// What the first blank page shows while the login page comes.
constexpr Rgb kBannerBackground{0x0e, 0x09, 0x05};

// What the pages the tests load besides login pages show.
constexpr Rgb kLinkPageColour{0x46, 0x82, 0xb4};

constexpr Point kOfficialButton{448 + 65, 119 + 30};

// The launcher once it is shown with a page in its browser panel (by then it has its shape).
class LauncherWindowTest : public E2eTest {
 protected:
  // Starts the program and waits until its launcher is shown; fails the test otherwise.
  std::optional<WindowState> StartAndShow(int channel) {
    Start(channel);
    const Seen shown = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
    EXPECT_TRUE(shown.Held) << "the launcher (role Form1) is not shown; program "
                            << program_->Status();
    return shown.Held ? shown.Last : std::nullopt;
  }

  // Waits until the middle of the browser panel shows colour.
  [[nodiscard]] bool WaitForPanelColour(const WindowState& launcher, Rgb colour) {
    return WaitFor([&] {
      return x_->Capture(launcher.Left + kPanelLeft + kPanelWidth / 2,
                         launcher.Top + kPanelTop + kPanelHeight / 2, 1, 1)
                 .At(0, 0) == colour;
    });
  }

  [[nodiscard]] Image CapturePanel(const WindowState& launcher) {
    return x_->Capture(launcher.Left + kPanelLeft, launcher.Top + kPanelTop, kPanelWidth,
                       kPanelHeight);
  }
};

// --- Shape --------------------------------------------------------------------------------------

struct ShapePoint {
  std::string Name;
  Point Client;
  bool SeeThrough;
};

void PrintTo(const ShapePoint& point, std::ostream* out) {
  *out << point.Name << " (" << point.Client.X << "," << point.Client.Y << ")";
}

const std::vector<ShapePoint> kShapePoints = {
    {"top-left corner", {2, 2}, true},
    {"bottom-right corner", {1131, 688}, true},
    {"above the frame's top edge", {500, 5}, true},
    {"right of the picture, top", {1120, 40}, true},
    {"right of the picture, middle", {1130, 345}, true},
    {"right of the picture, bottom", {1116, 600}, true},
    {"the picture in the arch", {200, 345}, false},
    {"the picture over the title", {190, 100}, false},
    {"the frame's bottom border", {600, 660}, false},
    {"the login page", {kPanelLeft + kPanelWidth / 2, kPanelTop + kPanelHeight / 2}, false},
};

using LauncherShape = LauncherWindowTest;

TEST_F(LauncherShape, SeeThroughPartsLetThePointerThroughToTheWindowBelow) {
  Backdrop below{*x_, kDesktopColour};
  const auto launcher = StartAndShow(121);
  ASSERT_TRUE(launcher);
  ASSERT_TRUE(WaitForPanelColour(*launcher, kLoginPageColour)) << "no login page in the panel";

  std::vector<Point> expected;
  for (const ShapePoint& point : kShapePoints) {
    SCOPED_TRACE(::testing::PrintToString(point));
    // What shows and what takes the pointer are the same parts of the window.
    EXPECT_EQ(
        x_->ShapeContains(launcher->Id, XSession::Shape::Bounding, point.Client.X, point.Client.Y),
        !point.SeeThrough);
    EXPECT_EQ(
        x_->ShapeContains(launcher->Id, XSession::Shape::Input, point.Client.X, point.Client.Y),
        !point.SeeThrough);
    // Right presses: on the picture they start no drag, in the page they open no menu, so the
    // launcher stays as it was for the next case.
    const Point root{launcher->Left + point.Client.X, launcher->Top + point.Client.Y};
    x_->Click(root.X, root.Y, 3);
    if (point.SeeThrough) {
      expected.push_back(root);
    }
  }
  // A press away from the launcher always reaches the window below; once it is there, every
  // press before it has gone where it goes.
  const Point away{launcher->Left / 2, launcher->Top / 2};
  x_->Click(away.X, away.Y, 3);
  expected.push_back(away);

  std::vector<Point> reached;
  EXPECT_TRUE(WaitFor([&] {
    reached = below.Presses();
    return std::find(reached.begin(), reached.end(), away) != reached.end();
  })) << "the window below the launcher received no press at all";
  EXPECT_EQ(reached, expected) << "presses that reached the window below the launcher";
}

// --- Drag ---------------------------------------------------------------------------------------

struct DragCase {
  std::string Name;
  std::optional<Point> PlacedAt;  // where the test puts the launcher first; none: as it starts
  Point Grip;                     // client point pressed
};

void PrintTo(const DragCase& drag, std::ostream* out) {
  *out << drag.Name;
}

class LauncherDrag : public LauncherWindowTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(LauncherDrag, ThePictureDragsTheWindow) {
  const DragCase& drag = GetParam();
  auto launcher = StartAndShow(121);
  ASSERT_TRUE(launcher);
  ASSERT_TRUE(WaitForPanelColour(*launcher, kLoginPageColour)) << "no login page in the panel";
  if (drag.PlacedAt) {
    x_->MoveWindow(launcher->Id, drag.PlacedAt->X, drag.PlacedAt->Y);
    const Seen placed = WaitForWindow("Form1", [&](const WindowState& w) {
      return w.Left == drag.PlacedAt->X && w.Top == drag.PlacedAt->Y;
    });
    ASSERT_TRUE(placed.Held) << "the launcher cannot be placed for the test: " << *placed.Last;
    launcher = placed.Last;
  }

  constexpr int kDx = 40;
  constexpr int kDy = 30;
  x_->Drag({launcher->Left + drag.Grip.X, launcher->Top + drag.Grip.Y}, kDx, kDy);

  const int left = launcher->Left + kDx;
  const int top = launcher->Top + kDy;
  const Seen moved =
      WaitForWindow("Form1", [&](const WindowState& w) { return w.Left == left && w.Top == top; });
  EXPECT_TRUE(moved.Held) << "after a drag by (" << kDx << "," << kDy << ") from " << launcher->Left
                          << "," << launcher->Top << " the launcher is " << *moved.Last
                          << ", not at " << left << "," << top;
}

INSTANTIATE_TEST_SUITE_P(
    Grips, LauncherDrag,
    ::testing::Values(DragCase{"ByTheArch", std::nullopt, {200, 345}},
                      DragCase{"ByTheTitle", std::nullopt, {190, 100}},
                      // Partly left of and above the screen, as on a monitor placed there.
                      DragCase{"FromNegativeCoordinates", Point{-120, -60}, {200, 345}}),
    [](const auto& info) { return info.param.Name; });

// --- Loading banner -----------------------------------------------------------------------------

// The light grey of the banner's text, or the anti-aliased edge of it on the dark page.
bool IsLightGrey(Rgb pixel) {
  const int high = std::max({pixel.Red, pixel.Green, pixel.Blue});
  const int low = std::min({pixel.Red, pixel.Green, pixel.Blue});
  return low >= 0xa0 && high <= 0xe0 && high - low <= 8;
}

bool IsBannerBackground(Rgb pixel) {
  return std::abs(pixel.Red - kBannerBackground.Red) <= 1 &&
         std::abs(pixel.Green - kBannerBackground.Green) <= 1 &&
         std::abs(pixel.Blue - kBannerBackground.Blue) <= 1;
}

struct BannerSeen {
  int Background = 0;  // pixels of the banner page's background
  int Text = 0;        // light grey pixels
  int TextLeft = 0;    // the light grey pixels' bounding box, in panel coordinates
  int TextRight = 0;
  int TextTop = 0;
  int TextBottom = 0;
};

std::ostream& operator<<(std::ostream& out, const BannerSeen& seen) {
  return out << seen.Background << " background pixels, " << seen.Text
             << " light grey pixels between x " << seen.TextLeft << ".." << seen.TextRight << ", y "
             << seen.TextTop << ".." << seen.TextBottom;
}

BannerSeen LookForBanner(const Image& panel) {
  BannerSeen seen;
  seen.TextLeft = panel.Width;
  seen.TextTop = panel.Height;
  for (int y = 0; y < panel.Height; ++y) {
    for (int x = 0; x < panel.Width; ++x) {
      const Rgb pixel = panel.At(x, y);
      if (IsBannerBackground(pixel)) {
        ++seen.Background;
      } else if (IsLightGrey(pixel)) {
        ++seen.Text;
        seen.TextLeft = std::min(seen.TextLeft, x);
        seen.TextRight = std::max(seen.TextRight, x);
        seen.TextTop = std::min(seen.TextTop, y);
        seen.TextBottom = std::max(seen.TextBottom, y);
      }
    }
  }
  return seen;
}

using LoadingBanner = LauncherWindowTest;

TEST_F(LoadingBanner, ShowsOnTheDarkBlankPageWhileTheLoginPageComes) {
  server_->Hold("/login/121");
  const auto launcher = StartAndShow(121);
  ASSERT_TRUE(launcher);
  ASSERT_TRUE(server_->WaitForRequest([](const Request& r) { return r.Path() == "/login/121"; }))
      << "the launcher asked for no login page";

  const int panel_area = kPanelWidth * kPanelHeight;
  BannerSeen seen;
  const bool shown = WaitFor([&] {
    seen = LookForBanner(CapturePanel(*launcher));
    return seen.Background > panel_area / 2 && seen.Text > 0;
  });
  ASSERT_TRUE(CapturePanel(*launcher).SavePng(OutputDir() / "banner.png"));
  ASSERT_TRUE(shown) << "while the login page is on its way the panel shows " << seen;

  // One short line of text at the top of the page, in the middle of the panel.
  EXPECT_GE(seen.TextRight - seen.TextLeft, 30) << seen;
  EXPECT_LE(seen.TextRight - seen.TextLeft, 200) << seen;
  EXPECT_LE(seen.TextBottom - seen.TextTop, 20) << seen;
  EXPECT_LE(seen.TextBottom, 60) << seen;
  const double text_middle = (seen.TextLeft + seen.TextRight) / 2.0;
  EXPECT_NEAR(text_middle, kPanelWidth / 2.0, 8) << seen;

  server_->Release("/login/121");
  EXPECT_TRUE(WaitForPanelColour(*launcher, kLoginPageColour))
      << "the login page does not replace the banner when it comes";
}

// --- Key and context-menu filter ----------------------------------------------------------------

// A login page that reports to the fixture server every key and press it receives, numbered in
// the order it received them, and opens a window on Control+N as a browser's own key would.
std::string ReportingLoginPage() {
  return ColourPage(
      "Keys", kLoginPageColour,
      "<input id=\"field\" style=\"position:absolute;left:20px;top:20px;width:300px;"
      "height:30px\"><script>"
      "var sequence = 0;"
      "function report(kind, e) {"
      "  fetch('/report?n=' + (sequence++) + '&event=' + kind + '&key=' +"
      "        encodeURIComponent(e.key === undefined ? e.button : e.key) + '&ctrl=' +"
      "        (e.ctrlKey ? 1 : 0) + '&value=' +"
      "        encodeURIComponent(document.getElementById('field').value));"
      "}"
      "document.addEventListener('keydown', function(e) {"
      "  report('keydown', e);"
      "  if (e.ctrlKey && (e.key == 'n' || e.key == 'N')) window.open('/links/control-n');"
      "});"
      "document.addEventListener('keyup', function(e) { report('keyup', e); });"
      "document.addEventListener('mousedown', function(e) { report('mousedown', e); });"
      "document.addEventListener('contextmenu', function(e) { report('contextmenu', e); });"
      "</script>");
}

// What the page reported, in the order it saw it.
struct PageEvent {
  std::string Event;
  std::string Key;
  bool Ctrl = false;
  std::string Value;  // the input field's text at that moment
  friend bool operator==(const PageEvent&, const PageEvent&) = default;
};

void PrintTo(const PageEvent& event, std::ostream* out) {
  *out << event.Event << " " << event.Key << (event.Ctrl ? " with Control" : "") << " field \""
       << event.Value << "\"";
}

std::string QueryValue(const std::string& target, const std::string& key) {
  const auto query = target.find('?');
  if (query == std::string::npos) {
    return {};
  }
  std::string rest = target.substr(query + 1);
  while (!rest.empty()) {
    const auto end = rest.find('&');
    const std::string pair = rest.substr(0, end);
    if (pair.rfind(key + "=", 0) == 0) {
      gchar* value = g_uri_unescape_string(pair.substr(key.size() + 1).c_str(), nullptr);
      std::string text = value != nullptr ? value : "";
      g_free(value);
      return text;
    }
    rest = end == std::string::npos ? std::string{} : rest.substr(end + 1);
  }
  return {};
}

std::vector<PageEvent> PageEvents(const FixtureServer& server) {
  std::vector<std::pair<int, PageEvent>> numbered;
  for (const Request& request : server.Requests()) {
    if (request.Path() != "/report") {
      continue;
    }
    numbered.emplace_back(
        std::stoi(QueryValue(request.Target, "n")),
        PageEvent{QueryValue(request.Target, "event"), QueryValue(request.Target, "key"),
                  QueryValue(request.Target, "ctrl") == "1", QueryValue(request.Target, "value")});
  }
  std::sort(numbered.begin(), numbered.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PageEvent> events;
  for (auto& [number, event] : numbered) {
    events.push_back(std::move(event));
  }
  return events;
}

struct KeyCase {
  std::vector<std::string> Keys;  // pressed in order, released in reverse
  std::vector<PageEvent> Seen;    // what the page receives
};

using KeyFilter = LauncherWindowTest;

TEST_F(KeyFilter, ControlNNeverReachesTheLoginPageWhileTypingDoes) {
  server_->Route("/login/121", {ReportingLoginPage()});
  const auto launcher = StartAndShow(121);
  ASSERT_TRUE(launcher);
  ASSERT_TRUE(WaitForPanelColour(*launcher, kLoginPageColour)) << "no login page in the panel";
  const Program& program = *program_;

  // The player clicks into the page's field first.
  const int field_x = launcher->Left + kPanelLeft + 2 + 60;
  const int field_y = launcher->Top + kPanelTop + 2 + 35;
  x_->Click(field_x, field_y);
  std::vector<PageEvent> expected = {{"mousedown", "0", false, ""}};
  ASSERT_TRUE(WaitFor([&] { return PageEvents(*server_).size() >= expected.size(); }))
      << "the login page reports no press in its field";

  const std::vector<KeyCase> cases = {
      // The key-down of N with Control is dropped; the rest of the chord passes. The engine
      // reports a modifier's own release with the modifier still held.
      {{"Control_L", "n"},
       {{"keydown", "Control", true, ""},
        {"keyup", "n", true, ""},
        {"keyup", "Control", true, ""}}},
      {{"n"}, {{"keydown", "n", false, ""}, {"keyup", "n", false, "n"}}},
      {{"Shift_L", "n"},
       {{"keydown", "Shift", false, "n"},
        {"keydown", "N", false, "n"},
        {"keyup", "N", false, "nN"},
        {"keyup", "Shift", false, "nN"}}},
      // Control with another letter passes.
      {{"Control_L", "b"},
       {{"keydown", "Control", true, "nN"},
        {"keydown", "b", true, "nN"},
        {"keyup", "b", true, "nN"},
        {"keyup", "Control", true, "nN"}}},
      {{"Control_R", "n"},
       {{"keydown", "Control", true, "nN"},
        {"keyup", "n", true, "nN"},
        {"keyup", "Control", true, "nN"}}},
      // Last, so that everything before it has arrived when its report has.
      {{"x"}, {{"keydown", "x", false, "nN"}, {"keyup", "x", false, "nNx"}}},
  };
  for (const KeyCase& key_case : cases) {
    x_->PressKeys(key_case.Keys);
    expected.insert(expected.end(), key_case.Seen.begin(), key_case.Seen.end());
  }

  std::vector<PageEvent> seen;
  const bool all_arrived = WaitFor([&] {
    seen = PageEvents(*server_);
    return seen.size() >= expected.size() && seen.back().Value == "nNx";
  });
  EXPECT_TRUE(all_arrived) << "the page's reports stop at " << seen.size();
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(
      server_->WaitForRequest([](const Request& r) { return r.Path() == "/links/control-n"; },
                              std::chrono::milliseconds{0}))
      << "the page received Control+N and opened a window";
  for (const WindowState& window : x_->WindowsOf(program.Pid())) {
    if (window.Id != launcher->Id) {
      EXPECT_FALSE(window.Viewable) << "a second window is shown: " << window;
    }
  }
}

// Menus on the screen: top-level windows placed by a program itself. (GTK keeps helper windows
// of its own mapped off the screen.)
std::vector<WindowState> ShownMenus(XSession& x) {
  std::vector<WindowState> menus;
  for (const WindowState& window : x.ShownTopLevels()) {
    if (window.OverrideRedirect && window.Left + window.Width > 0 &&
        window.Top + window.Height > 0) {
      menus.push_back(window);
    }
  }
  return menus;
}

using ContextMenu = LauncherWindowTest;

TEST_F(ContextMenu, NoneInTheLoginPageOneInAWindowItOpens) {
  server_->Route("/login/1", {ReportingLoginPage()});
  server_->Route("/links/1/official", {ColourPage("Official 1", kLinkPageColour)});
  const auto launcher = StartAndShow(1);
  ASSERT_TRUE(launcher);
  ASSERT_TRUE(WaitForPanelColour(*launcher, kLoginPageColour)) << "no login page in the panel";
  const Program& program = *program_;

  // A right click in the login page, then a left click there: once the page has the left one,
  // the right one has gone wherever it goes.
  const int page_x = launcher->Left + kPanelLeft + kPanelWidth / 2;
  const int page_y = launcher->Top + kPanelTop + kPanelHeight / 2;
  x_->Click(page_x, page_y, 3);
  x_->Click(page_x, page_y, 1);
  std::vector<PageEvent> seen;
  std::vector<WindowState> menus;
  EXPECT_TRUE(WaitFor([&] {
    seen = PageEvents(*server_);
    menus = ShownMenus(*x_);
    return !menus.empty() ||
           (!seen.empty() && seen.back().Event == "mousedown" && seen.back().Key == "0");
  })) << "the login page reports no left click";
  EXPECT_TRUE(menus.empty()) << "a menu shows over the login page: " << menus.front();
  EXPECT_EQ(seen, (std::vector<PageEvent>{{"mousedown", "0", false, ""}}))
      << "the login page received the right click";

  // The same right click in a browser window the launcher opened shows that window's menu.
  x_->Click(launcher->Left + kOfficialButton.X, launcher->Top + kOfficialButton.Y);
  std::optional<WindowState> opened;
  ASSERT_TRUE(WaitFor([&] {
    for (const WindowState& window : x_->WindowsOf(program.Pid())) {
      if (window.Viewable && window.Title == "Official 1") {
        opened = window;
      }
    }
    return opened.has_value();
  })) << "the official site's window does not open";
  ASSERT_TRUE(WaitFor([&] {
    const Image middle =
        x_->Capture(opened->Left + opened->Width / 2, opened->Top + opened->Height / 2, 1, 1);
    return middle.Width == 1 && middle.At(0, 0) == kLinkPageColour;
  })) << "the official site's page does not show in its window";
  x_->Click(opened->Left + opened->Width / 2, opened->Top + opened->Height / 2, 3);
  EXPECT_TRUE(WaitFor([&] { return !ShownMenus(*x_).empty(); }))
      << "a right click in the window the launcher opened shows no menu";

  x_->PressKeys({"Escape"});
}

// --- Manual address bar -------------------------------------------------------------------------

constexpr Point kEditCentre{120 + 183, 584 + 10};
constexpr Point kGoButtonCentre{492 + 46, 582 + 12};

using ManualAddressBar = LauncherWindowTest;

TEST_F(ManualAddressBar, ABuildWithoutAChannelLoadsTheTypedAddress) {
  server_->Route("/typed", {ColourPage("Typed", kLinkPageColour)});
  const auto launcher = StartAndShow(0);
  ASSERT_TRUE(launcher);

  x_->Click(launcher->Left + kEditCentre.X, launcher->Top + kEditCentre.Y);
  x_->PressKeys({"Control_L", "a"});
  x_->Type(Address("/typed?by=hand"));
  x_->Click(launcher->Left + kGoButtonCentre.X, launcher->Top + kGoButtonCentre.Y);

  const auto typed = server_->WaitForRequest([](const Request& r) { return r.Path() == "/typed"; });
  ASSERT_TRUE(typed) << "the typed address was not loaded";
  EXPECT_EQ(typed->Target, "/typed?by=hand");
  EXPECT_TRUE(WaitForPanelColour(*launcher, kLinkPageColour))
      << "the typed address does not show in the launcher's browser";
  EXPECT_TRUE(x_->FindWindow(program_->Pid(), "Form1")->Viewable);
}

}  // namespace
}  // namespace tavrel::e2e
