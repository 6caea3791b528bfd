// One file for the game window's tests, as each module has one; its cases follow the form's
// handlers.
#include "core/GameForm.h"

#include <gtest/gtest.h>

#include <optional>

#include "fakes/Fakes.h"

namespace tavrel {
namespace {

using fakes::FakeRequest;
using Lines = std::vector<std::string>;

// Each test gets its own fake platform and builds the window through Create, since several tests
// change the platform first. The platform is declared before the window so that it is destroyed
// after it: members go in reverse order, and the window was built on platform.Application.
class GameWindowTest : public ::testing::Test {
 protected:
  // The areas are set before the window is built, because its first size is taken from the work
  // area. The screen starts at 0,0 and is 40 taller than the work area, so the default height of
  // 1040 gives a screen of 1080. A second call replaces the window.
  void Create(TRect work_area = {0, 0, 1920, 1040}) {
    platform.Services.WorkAreaRect = work_area;
    platform.Services.Screen = {0, 0, work_area.Width, work_area.Height + 40};
    game = std::make_unique<TForm2>(platform.Application);
  }
  // Valid only after Create, as game is null until then.
  fakes::FakeBrowserPeer& browser() { return platform.Toolkit.Browser(game->WebBrowser1); }
  [[nodiscard]] bool N3Visible() const { return game->N3.Visible; }

  fakes::FakePlatform platform;
  std::unique_ptr<TForm2> game;
};

// --- Frame --------------------------------------------------------------------------------------

TEST_F(GameWindowTest, CreatedHiddenOnBlankAtFourFifthsOfTheWorkArea) {
  Create();
  EXPECT_FALSE(game->Visible());
  EXPECT_FALSE(game->WebBrowser1.Visible());
  EXPECT_EQ(browser().Navigations, (Lines{"about:blank"}));
  // Four fifths: 1920 × 0.8 = 1536 and 1040 × 0.8 = 832.
  EXPECT_EQ(game->Width(), 1536);
  EXPECT_EQ(game->Height(), 832);
  EXPECT_FALSE(game->IsMaximized);
  EXPECT_FALSE(game->GameStarted);
  // GraphicControl12 fills the window and GraphicControl15 restores it, so just one of the two
  // shows at a time.
  EXPECT_TRUE(game->GraphicControl12.Visible());
  EXPECT_FALSE(game->GraphicControl15.Visible());
  EXPECT_EQ(game->Channel, 0);
  EXPECT_FALSE(game->Label2.Visible());
  EXPECT_FALSE(game->Label3.Visible());
}

TEST_F(GameWindowTest, LayoutOfTheTitleBar) {
  Create();
  // A frame of 2 runs round the window of 1536 × 832, which leaves 1532 across. The title bar is
  // 30 high, so Panel2 starts at 32 and loses 34 of the height: 2 above, 30 for the bar, 2 below.
  EXPECT_EQ(game->Panel1.BoundsRect(), (TRect{2, 2, 1532, 30}));
  EXPECT_EQ(game->Panel3.BoundsRect(), (TRect{1532 - 5 - 124, 0, 124, 30}));
  EXPECT_EQ(game->Panel2.BoundsRect(), (TRect{2, 32, 1532, 832 - 34}));
  // Buttons 30 wide stand 31 apart, so four places make up Panel3's 124. GraphicControl12 and
  // GraphicControl15 share the place at 62, which works because they are not shown together.
  const std::pair<TGraphicControl1*, int> buttons[] = {
      {&game->GraphicControl14, 0},  {&game->GraphicControl13, 31}, {&game->GraphicControl12, 62},
      {&game->GraphicControl15, 62}, {&game->GraphicControl11, 93},
  };
  for (const auto& [button, left] : buttons) {
    EXPECT_EQ(button->BoundsRect(), (TRect{left, 0, 30, 30})) << button->Name();
    EXPECT_EQ(button->SkinNormal().Width, 30);
  }
}

TEST_F(GameWindowTest, FirstShowCentresOnTheScreen) {
  Create();
  game->Show();
  // Centred on the whole screen, not on the work area: the top is (1080 - 832) / 2 = 124, where
  // the work area would give 104.
  EXPECT_EQ(game->Left(), (1920 - 1536) / 2);
  EXPECT_EQ(game->Top(), (1080 - 832) / 2);
}

TEST_F(GameWindowTest, RestoredGeometryExamples) {
  struct Case {
    TRect work;
    TRect restored;
  };
  // For 1366 × 728, four fifths are 1092 and 582; the height is raised to the minimum of 600, and
  // the corner follows from the raised size: (1366 - 1092) / 2 = 137 and (728 - 600) / 2 = 64. For
  // 801 × 555 both sides are raised to 800 × 600, and (555 - 600) / 2 gives -22.
  const Case cases[] = {
      {{0, 0, 1920, 1040}, {192, 104, 1536, 832}},
      {{0, 0, 1366, 728}, {137, 64, 1092, 600}},
      // Smaller than the minimum: the half of a negative difference, truncated toward zero.
      {{0, 0, 801, 555}, {0, -22, 800, 600}},
      {{0, 0, 700, 500}, {-50, -50, 800, 600}},
  };
  for (const Case& c : cases) {
    fakes::FakePlatform p;
    p.Services.WorkAreaRect = c.work;
    TForm2 form(p.Application);
    // Filling first moves the window off its initial bounds, so the restored ones must come from
    // the work area again.
    form.SetWindowMode(1);
    form.SetWindowMode(0);
    EXPECT_EQ(form.BoundsRect(), c.restored) << c.work.Width << "x" << c.work.Height;
  }
  // The fraction is cut off, not rounded: 1366 × 0.8 is 1092.8 and gives 1092.
  EXPECT_EQ(ScaledExtent(1366, 0.8f), 1092);
  EXPECT_EQ(ScaledExtent(1040, 0.8f), 832);
}

TEST_F(GameWindowTest, WindowModes) {
  // A taskbar at the left: the filled window still starts at the screen origin.
  Create({60, 0, 1860, 1080});
  game->SetBounds(500, 300, game->Width(), game->Height());
  // Mode 2 toggles: it fills a restored window and restores a filled one. Mode 1 fills and mode 0
  // restores whatever the state was.
  game->SetWindowMode(2);
  EXPECT_EQ(game->BoundsRect(), (TRect{0, 0, 1860, 1080}));
  EXPECT_TRUE(game->IsMaximized);
  EXPECT_FALSE(game->GraphicControl12.Visible());
  EXPECT_TRUE(game->GraphicControl15.Visible());
  game->SetWindowMode(1);
  EXPECT_EQ(game->BoundsRect(), (TRect{0, 0, 1860, 1080}));
  game->SetWindowMode(2);
  // Restored bounds are computed anew, so the 500,300 set earlier is not brought back: 1860 × 0.8
  // = 1488 and 1080 × 0.8 = 864, with (1860 - 1488) / 2 = 186 and (1080 - 864) / 2 = 108. The work
  // area's own left of 60 is not added.
  EXPECT_EQ(game->BoundsRect(), (TRect{186, 108, 1488, 864}));
  EXPECT_FALSE(game->IsMaximized);
  EXPECT_TRUE(game->GraphicControl12.Visible());
  EXPECT_FALSE(game->GraphicControl15.Visible());
  game->SetBounds(10, 10, 1000, 700);
  // Mode 0 places the window even when it is already restored, so bounds set by hand are lost.
  game->SetWindowMode(0);
  EXPECT_EQ(game->BoundsRect(), (TRect{186, 108, 1488, 864}));
  // Other modes only set the buttons and the browser's size.
  game->SetBounds(10, 10, 1000, 700);
  game->SetWindowMode(7);
  EXPECT_EQ(game->BoundsRect(), (TRect{10, 10, 1000, 700}));
  EXPECT_FALSE(game->IsMaximized);
  // The browser overhangs Panel2 by 3 on each side, hence 6 more in both directions.
  EXPECT_EQ(game->WebBrowser1.Width(), game->Panel2.Width() + 6);
  EXPECT_EQ(game->WebBrowser1.Height(), game->Panel2.Height() + 6);
}

// A second monitor right of the primary one, with a panel along its bottom: the window fills
// and restores on the monitor that holds it, from that monitor's origin and work area.
TEST_F(GameWindowTest, FillAndRestoreStayOnTheMonitorThatHoldsTheWindow) {
  Create();
  // The first rectangle is the monitor, the second its work area, 30 shorter. Both have their left
  // at 1920, so a result that forgot the origin would land on the primary monitor.
  platform.Services.WindowMonitor = TMonitorArea{{1920, 0, 1280, 1024}, {1920, 0, 1280, 994}};
  game->SetWindowMode(1);
  EXPECT_EQ(game->BoundsRect(), (TRect{1920, 0, 1280, 994}));
  game->SetWindowMode(0);
  // 80 % of 1280 × 994, centred in the work area from the monitor's corner.
  EXPECT_EQ(game->BoundsRect(), (TRect{1920 + 128, 99, 1024, 795}));
  // The stored work area follows the monitor too, so later calculations do not fall back to the
  // primary one's size.
  EXPECT_EQ(game->WorkAreaWidth, 1280);
  EXPECT_EQ(game->WorkAreaHeight, 994);
}

// A compositor that places a filled window where it likes: the window keeps to what shows of it
// on its monitor's work area, where its title bar's buttons stay in reach.
TEST_F(GameWindowTest, AFilledWindowPlacedPastTheScreenEdgeKeepsToWhatShows) {
  Create();
  game->SetWindowMode(1);
  ASSERT_EQ(game->BoundsRect(), (TRect{0, 0, 1920, 1040}));
  // The corner stays where it was put and the size is cut at the work area's edges: 1920 - 600 =
  // 1320 and 1040 - 200 = 840.
  game->BoundsChangedByUser({600, 200, 1920, 1040});
  EXPECT_EQ(game->BoundsRect(), (TRect{600, 200, 1320, 840}));
  EXPECT_TRUE(game->IsMaximized);
  // Within the work area nothing changes; nor for a restored window, which the player moves.
  game->BoundsChangedByUser({100, 100, 1000, 700});
  EXPECT_EQ(game->BoundsRect(), (TRect{100, 100, 1000, 700}));
  game->SetWindowMode(0);
  // This one reaches past the right edge, as 1500 + 1536 is 3036, and is still kept whole because
  // the window is restored.
  game->BoundsChangedByUser({1500, 500, 1536, 832});
  EXPECT_EQ(game->BoundsRect(), (TRect{1500, 500, 1536, 832}));
  // The minimum size still holds.
  game->SetWindowMode(1);
  // Only 120 × 140 would show here, so the size goes up to 800 × 600 and part of the window stays
  // outside.
  game->BoundsChangedByUser({1800, 900, 1920, 1040});
  EXPECT_EQ(game->BoundsRect(), (TRect{1800, 900, 800, 600}));
}

// The desktop shows the new window on another monitor than the primary one, whose work area gave
// it its first size: it takes its size from the monitor that holds it, centred in that one's work
// area, until the player takes the window. On the primary monitor nothing changes.
TEST_F(GameWindowTest, TheFirstPlacementOnAnotherMonitorSizesTheWindowForIt) {
  const TMonitorArea second{{1920, 0, 1280, 1024}, {1920, 0, 1280, 994}};
  // PlayersSize needs no step of its own in the loop: the reported 1400 × 800 differs from the
  // window's 1536 × 832, and that is enough for the size to be kept.
  enum class Before { Nothing, TitleBarPress, PlayersSize };
  struct Case {
    const char* name;
    std::optional<TMonitorArea> monitor;  // the primary one when unset
    Before before;
    TRect placed;  // where the desktop reports the window
    TRect expected;
  };
  // On the second monitor, 1280 × 0.8 = 1024 and 994 × 0.8 = 795.2, cut to 795. Centring adds
  // (1280 - 1024) / 2 = 128 to the left of 1920 and gives (994 - 795) / 2 = 99 for the top.
  const Case cases[] = {
      {"second monitor", second, Before::Nothing, {1920, 0, 1536, 832}, {2048, 99, 1024, 795}},
      {"primary monitor", std::nullopt, Before::Nothing, {32, 32, 1536, 832}, {32, 32, 1536, 832}},
      {"dragged there", second, Before::TitleBarPress, {1920, 0, 1536, 832}, {1920, 0, 1536, 832}},
      {"sized by the player",
       second,
       Before::PlayersSize,
       {1920, 0, 1400, 800},
       {1920, 0, 1400, 800}},
  };
  for (const Case& c : cases) {
    fakes::FakePlatform p;
    TForm2 form(p.Application);
    form.Show();
    // A press on the title bar before the desktop's report marks the move as the player's, so the
    // window keeps its size on the new monitor.
    if (c.before == Before::TitleBarPress)
      form.Panel1.MouseDown(TMouseButton::mbLeft, 5, 5);
    // The monitor changes only after Show, so the window already has its size from the primary one
    // when the report arrives.
    p.Services.WindowMonitor = c.monitor;
    form.BoundsChangedByUser(c.placed);
    EXPECT_EQ(form.BoundsRect(), c.expected) << c.name;
    // A later move of the player's to the primary monitor keeps the size.
    p.Services.WindowMonitor.reset();
    // The press comes before the report here as well, so the move counts as the player's and no
    // new size is worked out for the primary monitor.
    form.Panel1.MouseDown(TMouseButton::mbLeft, 5, 5);
    form.BoundsChangedByUser({100, 100, form.Width(), form.Height()});
    EXPECT_EQ(form.BoundsRect(), (TRect{100, 100, c.expected.Width, c.expected.Height})) << c.name;
  }
  // The work area the window fills from then on is that monitor's.
  fakes::FakePlatform p;
  TForm2 form(p.Application);
  form.Show();
  // A report on the primary monitor does not use up the first placement: the next one, on the
  // second monitor, still resizes the window.
  form.BoundsChangedByUser({32, 32, 1536, 832});
  p.Services.WindowMonitor = second;
  // The reported top of 100 is dropped, since the window is centred in the second work area
  // instead.
  form.BoundsChangedByUser({1920, 100, 1536, 832});
  EXPECT_EQ(form.BoundsRect(), (TRect{2048, 99, 1024, 795}));
  // Shown there once, the desktop's own later reports change nothing.
  form.BoundsChangedByUser({1950, 120, 1024, 795});
  EXPECT_EQ(form.BoundsRect(), (TRect{1950, 120, 1024, 795}));
  form.SetWindowMode(1);
  EXPECT_EQ(form.BoundsRect(), (TRect{1920, 0, 1280, 994}));
}

TEST_F(GameWindowTest, TitleBarButtons) {
  Create();
  // The buttons act when the mouse button is released, so MouseUp alone is enough to trigger them.
  game->GraphicControl12.MouseUp(TMouseButton::mbLeft, 1, 1);
  EXPECT_TRUE(game->IsMaximized);
  game->GraphicControl15.MouseUp(TMouseButton::mbLeft, 1, 1);
  EXPECT_FALSE(game->IsMaximized);
  game->GraphicControl13.MouseUp(TMouseButton::mbLeft, 1, 1);
  EXPECT_EQ(platform.Toolkit.Log.With("Form2 Minimize").size(), 1u);
  // A known corner gives the menu a known place. Panel3 stands at 1532 - 5 - 124 = 1403 within the
  // title bar, so x is 100 + 2 + 1403 + 31 - 150 = 1386 and y is 50 + 2 + 20 = 72.
  game->SetBounds(100, 50, 1536, 832);
  game->GraphicControl14.MouseUp(TMouseButton::mbLeft, 1, 1);
  // 150 left of and 20 below GraphicControl13's corner on the screen.
  const int x = 100 + 2 + (1532 - 5 - 124) + 31 - 150;
  const int y = 50 + 2 + 20;
  EXPECT_EQ(platform.Toolkit.Log.With("PopupMenu1 Popup"),
            (Lines{"PopupMenu1 Popup " + std::to_string(x) + "," + std::to_string(y)}));
}

TEST_F(GameWindowTest, DragOnlyWhileRestoredWithTheLeftButton) {
  Create();
  game->Image3.MouseDown(TMouseButton::mbLeft, 5, 5);
  game->Panel1.MouseDown(TMouseButton::mbLeft, 5, 5);
  game->Panel1.MouseDown(TMouseButton::mbRight, 5, 5);
  // The image and the panel each start a move with the left button; the right press adds none, so
  // three presses leave two entries.
  EXPECT_EQ(platform.Toolkit.Log.With("Form2 BeginSystemMove").size(), 2u);
  game->Image3.DblClick();
  EXPECT_TRUE(game->IsMaximized);
  game->Image3.MouseDown(TMouseButton::mbLeft, 5, 5);
  // Still two: a filled window is not dragged. The double click before it filled the window, and
  // the one after it restores it.
  EXPECT_EQ(platform.Toolkit.Log.With("Form2 BeginSystemMove").size(), 2u);
  game->Panel1.DblClick();
  EXPECT_FALSE(game->IsMaximized);
}

TEST_F(GameWindowTest, PlaceBrowserOverhangsThePanelByThree) {
  Create();
  game->PlaceBrowser();
  EXPECT_EQ(game->WebBrowser1.BoundsRect(),
            (TRect{-3, -3, game->Panel2.Width() + 6, game->Panel2.Height() + 6}));
  // At 1000 × 700 the panel is 996 × 666, so the browser must grow to 1002 × 672 without another
  // call to PlaceBrowser.
  game->SetBounds(0, 0, 1000, 700);  // a resize places it again
  EXPECT_EQ(game->WebBrowser1.BoundsRect(),
            (TRect{-3, -3, game->Panel2.Width() + 6, game->Panel2.Height() + 6}));
}

TEST_F(GameWindowTest, TitleBarRepaintAtMostEveryHundredMilliseconds) {
  Create();
  auto refreshes = [&] { return platform.Toolkit.Log.With("Form2.Panel1 Refresh").size(); };
  // A repaint needs 100 ticks since the last one that went through, counted from 0 at the start;
  // 150 and 199 are too close to 100. The last entries cross the 32-bit wrap: from 0xFFFFFFF0 to
  // 40 is 16 + 40 = 56, too few, and to 84 is exactly 100. An unsigned difference gets this right,
  // while comparing the ticks themselves would not.
  const std::pair<std::uint32_t, std::size_t> ticks[] = {
      {50, 0}, {100, 1}, {150, 1}, {199, 1}, {200, 2}, {0xFFFFFFF0u, 3}, {40, 3}, {84, 4},
  };
  for (const auto& [tick, expected] : ticks) {
    platform.Services.TickCount = tick;
    game->Panel1.Painted();
    EXPECT_EQ(refreshes(), expected) << tick;
  }
}

// --- Entry operations ---------------------------------------------------------------------------

TEST_F(GameWindowTest, NavigateGameResendsTheRequestAndNavigateGameUrlDoesNot) {
  Create();
  auto request = std::make_shared<FakeRequest>();
  request->Method = "POST";
  // Channel 121 with a plain address triggers no window options, which leaves the request as the
  // thing under test.
  game->NavigateGame(121, "http://play.example.com/s1", request);
  EXPECT_EQ(browser().Navigations.back(), "http://play.example.com/s1");
  EXPECT_EQ(browser().LastRequest, request);
  EXPECT_TRUE(game->GameStarted);
  EXPECT_EQ(game->Channel, 121);
  game->NavigateGameUrl(121, "https://play.example.com/s2");
  EXPECT_EQ(browser().Navigations.back(), "https://play.example.com/s2");
  // Null shows that the earlier POST is not kept and sent along with the second address.
  EXPECT_EQ(browser().LastRequest, nullptr);
}

TEST_F(GameWindowTest, OnlyWebAddressesReachTheGameView) {
  const std::pair<const char*, bool> cases[] = {
      {"http://play.example.com/", true},
      {"HTTPS://play.example.com/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"client://loadgame|http://x/", false},
      {"", false},
      {"http:relative", false},
      {"  http://play.example.com/", false},
      {"ftp://files.example.com/", false},
  };
  for (const auto& [address, loads] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(IsWebAddress(address), loads);
    fakes::FakePlatform p;
    TForm2 form(p.Application);
    form.Show();
    form.NavigateGame(121, address, std::make_shared<FakeRequest>());
    form.NavigateGameUrl(121, address);
    const auto& navigations = p.Toolkit.Browser(form.WebBrowser1).Navigations;
    if (loads) {
      // The first about:blank comes from building the window; the other two entries are one from
      // each operation.
      EXPECT_EQ(navigations, (Lines{"about:blank", address, address}));
    } else {
      // A refused address is replaced by about:blank rather than skipped, so the count stays at
      // three and a page from before does not remain in view.
      EXPECT_EQ(navigations, (Lines{"about:blank", "about:blank", "about:blank"}));
    }
    EXPECT_TRUE(form.Visible());
    // Refusing the address does not stop the entry: the game counts as started all the same.
    EXPECT_TRUE(form.GameStarted);
  }
}

TEST_F(GameWindowTest, AddressOptions) {
  struct Case {
    std::int32_t channel;
    const char* address;
    bool fills;
    bool title_hidden;
  };
  // The options are found as plain text within the address, with letter case observed:
  // "xwindowsize=maxi" contains the wanted text and matches, while the capitals do not. Channel 6
  // fills the window and hides the title whatever the address says. The last two rows show that
  // options apply even when the address itself is refused.
  const Case cases[] = {
      {121, "http://p.example.com/?windowsize=max", true, false},
      {121, "http://p.example.com/?xwindowsize=maxi", true, false},
      {121, "http://p.example.com/?WINDOWSIZE=MAX", false, false},
      {121, "http://p.example.com/?titlemode=hide", false, true},
      {121, "http://p.example.com/?windowsize=max&titlemode=hide", true, true},
      {121, "http://p.example.com/", false, false},
      {6, "http://p.example.com/", true, true},
      {6, "file:///x?nothing", true, true},
      {121, "file:///x?windowsize=max", true, false},
  };
  for (const Case& c : cases) {
    for (bool with_request : {true, false}) {
      SCOPED_TRACE(std::string(c.address) + (with_request ? " NavigateGame" : " NavigateGameUrl"));
      fakes::FakePlatform p;
      TForm2 form(p.Application);
      if (with_request) {
        form.NavigateGame(c.channel, c.address, nullptr);
      } else {
        form.NavigateGameUrl(c.channel, c.address);
      }
      EXPECT_EQ(form.IsMaximized, c.fills);
      if (c.fills) {
        // The fake platform's default work area, as Create is not used here.
        EXPECT_EQ(form.BoundsRect(), (TRect{0, 0, 1920, 1040}));
      }
      EXPECT_EQ(form.Label1.Visible(), !c.title_hidden);
    }
  }
}

TEST_F(GameWindowTest, MenuRulesDifferBetweenTheTwoOperations) {
  struct Case {
    std::int32_t channel;
    bool n3_after_game;
    bool n3_after_url;
  };
  // Channel 974 keeps N3 after both operations, and 887 and 896 lose it after both. For the other
  // two channels the operation decides: NavigateGame leaves N3 in the menu and NavigateGameUrl
  // hides it.
  const Case cases[] = {{974, true, true},
                        {887, false, false},
                        {896, false, false},
                        {121, true, false},
                        {6, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    for (bool with_request : {true, false}) {
      fakes::FakePlatform p;
      TForm2 form(p.Application);
      if (with_request) {
        form.NavigateGame(c.channel, "http://p.example.com/", nullptr);
      } else {
        form.NavigateGameUrl(c.channel, "http://p.example.com/");
      }
      EXPECT_EQ(form.N3.Visible, with_request ? c.n3_after_game : c.n3_after_url);
      // Channel 974 switches to traditional characters. The captions of N1, N4 and N6 are the same
      // for every channel listed.
      const bool traditional = c.channel == 974;
      EXPECT_EQ(form.N1.Caption, "刷新");
      EXPECT_EQ(form.N2.Caption, traditional ? "隱藏/顯示" : "隐藏/显示");
      EXPECT_EQ(form.N3.Caption, traditional ? "清理快取" : "清理缓存");
      EXPECT_EQ(form.N6.Caption, "退出");
      EXPECT_EQ(form.N7.Caption, traditional ? "打開" : "打开");
      EXPECT_EQ(form.N4.Caption, "重置窗口");
      EXPECT_FALSE(form.N4.Visible);
      EXPECT_FALSE(form.N5.Visible);
    }
  }
}

TEST_F(GameWindowTest, RulesAccumulateOverRepeatedEntries) {
  Create();
  game->NavigateGameUrl(121, "http://p.example.com/?windowsize=max&titlemode=hide");
  // The second address carries no options, yet the window stays filled and the title hidden: an
  // entry switches these on but does not switch them off. N3 was hidden by NavigateGameUrl, and
  // NavigateGame does not bring it back.
  game->NavigateGame(121, "http://p.example.com/", nullptr);
  EXPECT_TRUE(game->IsMaximized);
  EXPECT_FALSE(game->Label1.Visible());
  EXPECT_FALSE(game->N3.Visible);
}

// --- Document fitting ---------------------------------------------------------------------------

TEST_F(GameWindowTest, NothingBeforeAGameNavigation) {
  Create();
  // The page would answer with a title if asked, so an evaluation that ran too early would show up
  // in the caption.
  browser().Responder = [](const std::string&) { return "Title"; };
  // A size that PlaceBrowser would not give, so any placement by the two events below would be
  // noticed.
  game->WebBrowser1.SetBounds(0, 0, 996, 586);
  game->WebBrowser1.DocumentComplete("about:blank");
  game->WebBrowser1.DownloadComplete();
  EXPECT_FALSE(game->WebBrowser1.Visible());
  EXPECT_EQ(game->Label1.Caption(), "   ");
  EXPECT_EQ(game->WebBrowser1.BoundsRect(), (TRect{0, 0, 996, 586}));
  EXPECT_TRUE(platform.Toolkit.Log.With("Form2.WebBrowser1 Evaluate").empty());
}

TEST_F(GameWindowTest, FittingClipsWhenIdleAndAlwaysTakesTheTitle) {
  struct Case {
    const char* name;
    bool busy;
    bool clip_fails;
    bool title_fails;
    int evaluations;
    bool focused;
    const char* title;
  };
  // An idle browser gets the clip script and then the title script. A busy one gets the title
  // script alone. When the clip fails the handler stops, so there is neither focus nor title. When
  // only the title fails, focus has still been set and the caption keeps its three spaces.
  const Case cases[] = {
      {"idle", false, false, false, 2, true, "Game Title"},
      {"busy skips the clip", true, false, false, 1, true, "Game Title"},
      {"clip fails ends the handler", false, true, false, 1, false, "   "},
      {"no document", false, false, true, 2, true, "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::FakePlatform p;
    TForm2 form(p.Application);
    // The title is hidden on purpose: its caption must be updated even so, and the label must not
    // reappear.
    form.NavigateGameUrl(121, "http://p.example.com/?titlemode=hide");
    auto& peer = p.Toolkit.Browser(form.WebBrowser1);
    peer.IsBusy = c.busy;
    std::vector<std::string> scripts;
    peer.Responder = [&](const std::string& script) -> std::optional<std::string> {
      scripts.push_back(script);
      // The two scripts are told apart by the word "overflow", which only the clip script may
      // contain for this to work.
      const bool is_clip = script.find("overflow") != std::string::npos;
      if (is_clip && c.clip_fails)
        return std::nullopt;
      if (!is_clip && c.title_fails)
        return std::nullopt;
      return is_clip ? "ok" : "Game Title";
    };
    // Drops what the navigation logged, so that a SetFocus found later comes from
    // DocumentComplete.
    p.Toolkit.Log.Clear();
    form.WebBrowser1.DocumentComplete("http://p.example.com/");
    // Holds for the failing clip too, so the browser is shown whether or not the scripts succeed.
    EXPECT_TRUE(form.WebBrowser1.Visible());
    EXPECT_EQ(static_cast<int>(scripts.size()), c.evaluations);
    EXPECT_EQ(!p.Toolkit.Log.With("Form2.WebBrowser1 SetFocus").empty(), c.focused);
    EXPECT_EQ(form.Label1.Caption(), c.title);
    EXPECT_FALSE(form.Label1.Visible());
  }
}

TEST_F(GameWindowTest, FittingScriptsUseTheRootByCompatibilityMode) {
  Create();
  game->NavigateGameUrl(121, "http://p.example.com/");
  std::vector<std::string> scripts;
  browser().Responder = [&](const std::string& script) {
    scripts.push_back(script);
    return std::optional<std::string>("x");
  };
  game->WebBrowser1.DocumentComplete("http://p.example.com/");
  // An assertion that ends the test, because the lines below index both entries.
  ASSERT_EQ(scripts.size(), 2u);
  // The compatibility mode is lowered before it is compared, so its spelling does not matter. In
  // standards mode the root element carries the scrolling, otherwise the body does.
  EXPECT_NE(scripts[0].find("toLowerCase()=='css1compat'"), std::string::npos);
  EXPECT_NE(scripts[0].find("d.documentElement:d.body"), std::string::npos);
  EXPECT_NE(scripts[0].find("overflow='hidden'"), std::string::npos);
  // The second script, whose answer becomes the title, also takes the border off the page.
  EXPECT_NE(scripts[1].find("border='none'"), std::string::npos);
  EXPECT_NE(scripts[1].find("borderWidth=''"), std::string::npos);
}

TEST_F(GameWindowTest, DownloadCompletePlacesTheBrowserOnceStarted) {
  Create();
  game->NavigateGameUrl(121, "http://p.example.com/");
  // A size far from the panel's, so the placement has something to correct.
  game->WebBrowser1.SetBounds(0, 0, 10, 10);
  game->WebBrowser1.DownloadComplete();
  EXPECT_EQ(game->WebBrowser1.BoundsRect(),
            (TRect{-3, -3, game->Panel2.Width() + 6, game->Panel2.Height() + 6}));
}

// --- Keys, menus, tray --------------------------------------------------------------------------

TEST_F(GameWindowTest, HotKeysOnceTheFilterIsInstalled) {
  Create();
  // The game page was reached by a POST: F5 fetches its address again without the body.
  auto request = std::make_shared<FakeRequest>();
  request->Method = "POST";
  request->Body = "user=player&key=1";
  game->NavigateGame(121, "http://p.example.com/page", request);
  ASSERT_EQ(browser().LastRequest, request);
  game->Show();
  // FilterMessage returns true when the key was handled and must not travel on to the page.
  auto key = [&](int vk) {
    TMsg msg{1, WM_KEYDOWN, static_cast<std::uintptr_t>(vk), 0};
    return platform.Application.FilterMessage(msg);
  };
  platform.Toolkit.Log.Clear();
  EXPECT_TRUE(key(VK_F5));
  EXPECT_EQ(browser().Navigations.back(), "http://p.example.com/page");
  // Three entries: about:blank from the start, the POST and the F5.
  EXPECT_EQ(browser().Navigations.size(), 3u);
  EXPECT_EQ(browser().LastRequest, nullptr) << "F5 sent the POST body again";
  EXPECT_EQ(platform.Toolkit.Log.With("Form2.WebBrowser1 Navigate"),
            (Lines{"Form2.WebBrowser1 Navigate http://p.example.com/page"}));
  // F9 toggles: it hides the window behind the tray icon, then brings it back and removes the
  // icon.
  EXPECT_TRUE(key(VK_F9));
  EXPECT_FALSE(game->Visible());
  EXPECT_TRUE(game->TrayIcon1.Visible());
  EXPECT_TRUE(key(VK_F9));
  EXPECT_TRUE(game->Visible());
  EXPECT_FALSE(game->TrayIcon1.Visible());
  EXPECT_FALSE(key(VK_RETURN));
  EXPECT_FALSE(key(VK_ESCAPE));
  // Ctrl+N is swallowed. The state of Ctrl comes from the platform's held keys, not from the
  // message.
  platform.Services.KeysDown.insert(VK_CONTROL);
  EXPECT_TRUE(key('N'));
  // With the view on about:blank there is no page to fetch again, so F5 must leave the count at
  // three.
  browser().Location = "about:blank";
  platform.Services.KeysDown.clear();
  key(VK_F5);
  EXPECT_EQ(browser().Navigations.size(), 3u);
  // A view whose page died before it had an address: nothing to load again.
  browser().Location = "";
  key(VK_F5);
  EXPECT_EQ(browser().Navigations.size(), 3u);
}

TEST_F(GameWindowTest, MenuAndTrayHideShowCleanAndRestore) {
  Create();
  game->NavigateGame(121, "http://p.example.com/", nullptr);
  game->Show();
  // ItemClicked takes the position in the menu: N1, N2, N3 and N4 are 0 to 3 in PopupMenu1, N6 and
  // N7 are 0 and 1 in PopupMenu2.
  game->PopupMenu1.ItemClicked(1);  // N2
  EXPECT_FALSE(game->Visible());
  EXPECT_TRUE(game->TrayIcon1.Visible());
  const auto tray = platform.Toolkit.Log.With("Tray");
  EXPECT_EQ(tray, (Lines{"Tray Show"}));
  game->TrayIcon1.Click();
  EXPECT_TRUE(game->Visible());
  EXPECT_FALSE(game->TrayIcon1.Visible());
  game->PopupMenu1.ItemClicked(1);
  game->PopupMenu2.ItemClicked(1);  // N7
  EXPECT_TRUE(game->Visible());
  EXPECT_FALSE(game->TrayIcon1.Visible());
  // N3 starts emptying the cache at once, without asking and without a message; the cursor
  // shows it busy until the removal is over.
  platform.Services.Log.Clear();
  platform.Toolkit.Log.Clear();
  const std::size_t navigations = browser().Navigations.size();
  game->PopupMenu1.ItemClicked(2);  // N3
  EXPECT_EQ(platform.Services.Log.Lines(), (Lines{"DeleteBrowserCache"}));
  EXPECT_EQ(platform.Toolkit.Log.Lines(), (Lines{"App WaitCursor on"}))
      << "N3 asked, showed or changed something";
  // The removal ends only when the test says so, which makes the time in between observable. The
  // cursor must be reset by that end, not by the click.
  platform.Services.FinishCleanings();
  EXPECT_EQ(platform.Toolkit.Log.Lines(), (Lines{"App WaitCursor on", "App WaitCursor off"}));
  // Cleaning alone does not reload the page; that takes a refresh asked for in the meantime.
  EXPECT_EQ(browser().Navigations.size(), navigations);
  EXPECT_TRUE(game->Visible());
  // Filled first, so that N4 has something to restore.
  game->SetWindowMode(1);
  game->PopupMenu1.ItemClicked(3);  // N4
  EXPECT_FALSE(game->IsMaximized);
  // Nothing clicked so far may have ended the program, otherwise the exit code below would prove
  // nothing about N6.
  EXPECT_FALSE(platform.Toolkit.ExitCode);
  game->PopupMenu2.ItemClicked(0);  // N6
  EXPECT_EQ(platform.Toolkit.ExitCode, 0);
}

// Without a notification area the window is minimised instead of hidden, so the player keeps a
// way back; the icon never shows.
// While the cache is being cleaned a second N3 joins the cleaning that runs, and F5 and N1 load
// the page once it is over, not from what is being removed; the cursor is busy until then.
TEST_F(GameWindowTest, InputWhileTheCacheIsCleanedWaitsForIt) {
  Create();
  game->NavigateGame(121, "http://p.example.com/page", nullptr);
  game->Show();
  const std::size_t navigations = browser().Navigations.size();
  platform.Toolkit.Log.Clear();
  game->PopupMenu1.ItemClicked(2);  // N3
  game->PopupMenu1.ItemClicked(2);
  // Kept in a variable because the same key press is sent again after the cleaning.
  TMsg f5{1, WM_KEYDOWN, VK_F5, 0};
  EXPECT_TRUE(platform.Application.FilterMessage(f5));
  game->PopupMenu1.ItemClicked(0);  // N1
  // Two clicks on N3 but one removal, and likewise a single "on" for the cursor.
  EXPECT_EQ(platform.Services.Log.With("DeleteBrowserCache").size(), 1u);
  EXPECT_EQ(browser().Navigations.size(), navigations) << "a refresh went ahead of the cleaning";
  EXPECT_EQ(platform.Toolkit.Log.With("App WaitCursor"), (Lines{"App WaitCursor on"}));

  // The waiting ends with false here and with the default argument further down; the held refresh
  // and the cursor's reset must follow in this case too.
  platform.Services.FinishCleanings(false);
  EXPECT_EQ(platform.Toolkit.Log.With("App WaitCursor"),
            (Lines{"App WaitCursor on", "App WaitCursor off"}));
  // F5 and N1 were both held back, and together they load the page once.
  ASSERT_EQ(browser().Navigations.size(), navigations + 1) << "the refreshes asked for make one";
  EXPECT_EQ(browser().Navigations.back(), "http://p.example.com/page");

  // Over is over: the next N3 cleans again and F5 loads at once.
  game->PopupMenu1.ItemClicked(2);
  EXPECT_EQ(platform.Services.Log.With("DeleteBrowserCache").size(), 2u);
  platform.Services.FinishCleanings();
  EXPECT_TRUE(platform.Application.FilterMessage(f5));
  EXPECT_EQ(browser().Navigations.size(), navigations + 2);
}

TEST_F(GameWindowTest, WithoutANotificationAreaHidingMinimises) {
  // Set before Create, so the window has no notification area from its first moment.
  platform.Toolkit.TrayAvailable = false;
  Create();
  game->NavigateGameUrl(121, "http://p.example.com/");
  game->Show();
  platform.Toolkit.Log.Clear();
  TMsg f9{1, WM_KEYDOWN, VK_F9, 0};
  EXPECT_TRUE(platform.Application.FilterMessage(f9));
  game->PopupMenu1.ItemClicked(1);  // N2
  EXPECT_TRUE(game->Visible());
  EXPECT_FALSE(game->TrayIcon1.Visible());
  // One entry for F9 and one for N2. The full log is compared, so a hide or a tray entry in
  // between would fail the test.
  EXPECT_EQ(platform.Toolkit.Log.Lines(), (Lines{"Form2 Minimize", "Form2 Minimize"}));
}

// A close request from the desktop while the game runs asks, with the window's own texts, whether
// to end the game; before a game it only hides the window.
TEST_F(GameWindowTest, DesktopCloseRequestAsksWhileTheGameRuns) {
  struct Case {
    const char* name;
    std::int32_t channel;
    bool started;
    int answer;
    bool asked;
    bool exits;
    bool visible_after;
  };
  // The last row answers yes although no question is expected: if one were shown, the game would
  // exit and the row would fail.
  const Case cases[] = {
      {"no keeps the game", 121, true, IDNO, true, false, true},
      {"yes ends the game", 121, true, IDYES, true, true, false},
      {"channel 887 asks the same", 887, true, IDYES, true, true, false},
      {"channel 896 keeps the game on no", 896, true, IDNO, true, false, true},
      {"before the game, hides", 121, false, IDYES, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one platform, so the log and the exit code of the previous row have to go
    // first.
    platform.Toolkit.Log.Clear();
    platform.Toolkit.ExitCode.reset();
    platform.Toolkit.MessageBoxAnswer = c.answer;
    // The new window is built before the old one is destroyed, as the assignment comes after
    // make_unique.
    Create();
    if (c.started)
      game->NavigateGameUrl(c.channel, "http://p.example.com/");
    game->Show();
    game->CloseRequested();
    const Lines asked = platform.Toolkit.Log.With("App MessageBox");
    if (c.asked) {
      // The box belongs to the game window by its handle, and the wording is the same for all
      // channels here.
      EXPECT_EQ(asked, (Lines{"App MessageBox " + std::to_string(game->Handle()) +
                              " 提示 游戏正在运行中，您确定要退出游戏？ " +
                              std::to_string(MB_YESNO | MB_ICONQUESTION)}));
    } else {
      EXPECT_TRUE(asked.empty());
    }
    EXPECT_EQ(platform.Toolkit.ExitCode, c.exits ? std::optional<int>(0) : std::nullopt);
    EXPECT_EQ(game->Visible(), c.visible_after);
    // Stopping the browser is part of leaving the game; keeping or merely hiding the window must
    // not interrupt the page.
    EXPECT_EQ(platform.Toolkit.Log.With("Form2.WebBrowser1 Stop").size(), c.exits ? 1u : 0u);
  }
}

TEST_F(GameWindowTest, RightClicksInsideTheGameBrowserAreDropped) {
  Create();
  game->NavigateGameUrl(121, "http://p.example.com/");
  const WindowHandle page = 777;
  // Registers page as a child of the browser's window. The messages arrive for the inner window,
  // not for the browser's own handle, so the filter has to go by parentage.
  platform.Services.Children.insert({game->WebBrowser1.Handle(), page});
  for (std::uint32_t message :
       {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONDBLCLK, WM_CONTEXTMENU}) {
    TMsg inside{page, message, 0, 0};
    TMsg title_bar{game->Panel1.Handle(), message, 0, 0};
    EXPECT_TRUE(platform.Application.FilterMessage(inside)) << message;
    // The same messages pass on the title bar, so the rule is tied to the browser and not to the
    // right button as such.
    EXPECT_FALSE(platform.Application.FilterMessage(title_bar)) << message;
  }
}

TEST_F(GameWindowTest, ExitEndsTheProcessWithZero) {
  Create();
  game->Show();
  // The close button goes straight to the exit: the browser is stopped once, the window hidden and
  // the application marked as ending.
  game->GraphicControl11.MouseUp(TMouseButton::mbLeft, 1, 1);
  EXPECT_EQ(platform.Toolkit.ExitCode, 0);
  EXPECT_FALSE(game->Visible());
  EXPECT_TRUE(platform.Application.IsDestroying());
  EXPECT_EQ(platform.Toolkit.Log.With("Form2.WebBrowser1 Stop").size(), 1u);
}

}  // namespace
}  // namespace tavrel
