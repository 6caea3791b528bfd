// One file for the launcher's tests, as each module has one; its cases follow the form's
// handlers.
#include "core/EnterForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/Artwork.h"
#include "core/Channels.h"
#include "core/GameForm.h"
#include "core/PageText.h"
#include "fakes/Fakes.h"

namespace tavrel {
namespace {

using fakes::FakeBrowserPeer;
using fakes::FakeRequest;
using Lines = std::vector<std::string>;

// Holds one fake platform with a launcher and a game window on it. Start builds the pair; until
// then launcher and game are null, so browser() and gameBrowser() must not be called before it.
// Tests that go through several channels make their own platform for each case instead.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Gives the shortcut step a desktop to write to; tests about other things clear the folders
    // again.
    services().Folders[TSpecialFolder::Desktop] = "/home/p/Desktop";
    services().Folders[TSpecialFolder::DesktopDirectory] = "/home/p/Desktop";
  }
  // The globals may point to the fixture's windows or to a test's local ones, so they are reset
  // before the next test can see them.
  void TearDown() override {
    Form1 = nullptr;
    Form2 = nullptr;
  }
  // Creates the windows as start-up does, for the given channel.
  void Start(std::int32_t channel) {
    // The constructor does the whole login step, navigation included, so Form1 is set only after
    // that work is over.
    launcher = std::make_unique<TForm1>(platform.Application, channel);
    Form1 = launcher.get();
    game = std::make_unique<TForm2>(platform.Application);
    Form2 = game.get();
  }
  fakes::FakeServices& services() { return platform.Services; }
  fakes::CallLog& log() { return platform.Toolkit.Log; }
  FakeBrowserPeer& browser() { return platform.Toolkit.Browser(launcher->WebBrowser1); }
  FakeBrowserPeer& gameBrowser() { return platform.Toolkit.Browser(game->WebBrowser1); }
  // Raises the launcher browser's before-navigate event.
  bool BeforeNavigate(const std::string& url, const NavigationRequestPtr& request = nullptr) {
    // Starts false, so a true result means that a launch rule took the address and stopped the
    // navigation.
    bool cancel = false;
    launcher->WebBrowser1.BeforeNavigate2(url, request, cancel);
    return cancel;
  }

  // Declared before the windows so that it outlives them; they are built on its Application and
  // their browsers live in its toolkit.
  fakes::FakePlatform platform;
  std::unique_ptr<TForm1> launcher;
  std::unique_ptr<TForm2> game;
};

// --- Start-up and login step ---------------------------------------------------------------------

TEST_F(LauncherTest, StateIsSetBeforeFormCreateAndLoginPageFollowsBlank) {
  // All three are set to the opposite of what is expected, so the constructor has to write them;
  // values left over from an earlier test could not pass.
  ChannelId = 99;
  LoadingBannerPending = false;
  GameHandedOff = true;
  // The first thing FormCreate does is install the filter, then it loads the blank page: by then
  // the channel and both flags must already be there.
  struct State {
    std::int32_t Channel;
    bool BannerPending;
    bool HandedOff;
    bool Filter;
  };
  std::optional<State> seen;
  // Runs inside the constructor, at the moment the navigation is logged. Only the first blank page
  // is recorded, which is the one that FormCreate loads.
  log().OnAdd = [&](const std::string& line) {
    if (!seen && line == "Form1.WebBrowser1 Navigate about:blank")
      seen = State{ChannelId, LoadingBannerPending, GameHandedOff,
                   static_cast<bool>(platform.Application.OnMessage)};
  };
  Start(121);
  // The hook refers to the local seen, so it is taken off before later log lines could call it
  // after the test has returned.
  log().OnAdd = nullptr;
  ASSERT_TRUE(seen) << "the launcher never loaded the blank page";
  EXPECT_EQ(seen->Channel, 121);
  EXPECT_TRUE(seen->BannerPending);
  EXPECT_FALSE(seen->HandedOff);
  EXPECT_TRUE(seen->Filter);
  EXPECT_EQ(ChannelId, 121);
  EXPECT_TRUE(LoadingBannerPending);
  EXPECT_FALSE(GameHandedOff);
  EXPECT_TRUE(platform.Application.OnMessage);
  EXPECT_EQ(browser().Navigations,
            (Lines{"about:blank", std::string(FindChannel(121)->LoginAddress)}));
  EXPECT_FALSE(launcher->Edit1.Visible());
  EXPECT_FALSE(launcher->Button1.Visible());
  EXPECT_EQ(launcher->Caption(), "Tavrel");
  EXPECT_FALSE(launcher->Visible());
}

// There are three outcomes. A channel with a row loads its login page, channel 0 shows the address
// bar, and an id without a row stays on the blank page with no address bar and no error shown.
TEST_F(LauncherTest, LoginStepByChannel) {
  struct Case {
    std::int32_t channel;
    bool has_row;
    bool address_bar;
    const char* caption;
  };
  const Case cases[] = {
      {121, true, false, "Tavrel"},  {974, true, false, "Sorvane"}, {8110, true, false, "Tavrel"},
      {0, false, true, "Tavrel"},    {74, false, false, "Tavrel"},  {110, false, false, "Tavrel"},
      {122, false, false, "Tavrel"}, {-1, false, false, "Tavrel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    fakes::FakePlatform p;
    TForm1 form(p.Application, c.channel);
    const auto& navigations = p.Toolkit.Browser(form.WebBrowser1).Navigations;
    if (c.has_row) {
      EXPECT_EQ(navigations,
                (Lines{"about:blank", std::string(FindChannel(c.channel)->LoginAddress)}));
    } else if (c.address_bar) {
      // Channel 0 loads the blank page a second time, as its own login step, where a known channel
      // would load its login page.
      EXPECT_EQ(navigations, (Lines{"about:blank", "about:blank"}));
    } else {
      EXPECT_EQ(navigations, (Lines{"about:blank"}));
    }
    EXPECT_EQ(form.Edit1.Visible(), c.address_bar);
    EXPECT_EQ(form.Button1.Visible(), c.address_bar);
    EXPECT_EQ(form.Caption(), c.caption);
    EXPECT_TRUE(p.Toolkit.Log.With("App ShowException").empty());
  }
}

// The login page's process ended: the login step loads the login page again, once; an end
// within a minute of that is left as it is, a later one is recovered again. After the hand-off the
// launcher is hidden for good and loads nothing.
TEST_F(LauncherTest, ALoginPageWhoseProcessEndedIsLoadedAgainOnce) {
  Start(121);
  const std::string login(FindChannel(121)->LoginAddress);
  const auto logins = [&] {
    return std::count(browser().Navigations.begin(), browser().Navigations.end(), login);
  };
  ASSERT_EQ(logins(), 1);
  // This is 4096 ms before the 32-bit counter wraps. After 59999 ms it reads 55903, smaller than
  // the start, so the elapsed time comes out right only by unsigned subtraction.
  services().TickCount = 0xFFFFF000u;  // the clock wraps in between
  launcher->WebBrowser1.ProcessEnded();
  EXPECT_EQ(logins(), 2);
  services().TickCount += 59999;
  launcher->WebBrowser1.ProcessEnded();
  EXPECT_EQ(logins(), 2) << "a page that ends its process at once is loaded again and again";
  // Exactly 60000 ms since the last reload, which is enough. The ignored end one millisecond
  // earlier must not have restarted the minute, or this one would be ignored as well.
  services().TickCount += 1;
  launcher->WebBrowser1.ProcessEnded();
  EXPECT_EQ(logins(), 3);

  // Two more minutes rule out the time limit, so only the hand-off can explain that nothing is
  // loaded.
  services().TickCount += 120000;
  EXPECT_TRUE(BeforeNavigate("client://loadgame|http://play.example.com/one"));
  launcher->WebBrowser1.ProcessEnded();
  EXPECT_EQ(logins(), 3);
}

TEST_F(LauncherTest, ManualAddressBarLoadsTypedTextUnchanged) {
  Start(0);
  // The outer spaces and the one inside must reach the browser as typed, neither trimmed nor
  // encoded.
  launcher->Edit1.TextEditedByUser(" http://typed.example.com/a b ");
  launcher->Button1.Click();
  EXPECT_EQ(browser().Navigations.back(), " http://typed.example.com/a b ");
}

// --- Machine identifier --------------------------------------------------------------------------

TEST_F(LauncherTest, MachineIdentifierForms) {
  const std::string prefix(FindChannel(17)->LoginAddress);
  ASSERT_TRUE(prefix.ends_with("mac="));
  struct Case {
    const char* name;
    std::vector<fakes::FakeAdapter> adapters;
    bool enum_fails;
    const char* suffix;
  };
  // Each byte of the first adapter's address becomes two upper-case hex digits, with a leading
  // zero where needed: 0x0A gives "0A". No adapter or a failed enumeration gives ten zeros, not
  // twelve. When the first adapter does not answer, nothing is appended and the second is not
  // tried.
  const Case cases[] = {
      {"first of two",
       {{"eth0", {0x00, 0x1A, 0x0A, 0xBC, 0x05, 0xFF}}, {"wl", {1, 2, 3, 4, 5, 6}}},
       false,
       "001A0ABC05FF"},
      {"none", {}, false, "0000000000"},
      {"enumeration fails", {{"eth0", {1, 2, 3, 4, 5, 6}}}, true, "0000000000"},
      {"first does not answer",
       {{"eth0", {1, 2, 3, 4, 5, 6}, false}, {"eth1", {7, 7, 7, 7, 7, 7}}},
       false,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::FakePlatform p;
    p.Services.Adapters = c.adapters;
    p.Services.EnumFails = c.enum_fails;
    TForm1 form(p.Application, 17);
    EXPECT_EQ(p.Toolkit.Browser(form.WebBrowser1).Navigations.back(), prefix + c.suffix);
  }
}

TEST_F(LauncherTest, OnlyChannelSeventeenAsksForTheMachine) {
  Start(121);
  EXPECT_TRUE(services().NetbiosCommands.empty());
  fakes::FakePlatform p;
  p.Services.Adapters = {{"eth0", {1, 2, 3, 4, 5, 6}}};
  TForm1 form(p.Application, 17);
  // The order matters: the enumeration supplies the adapter's number, and NetBIOS wants an adapter
  // reset before it is asked for its status.
  EXPECT_EQ(p.Services.NetbiosCommands, (std::vector<std::uint8_t>{NCBENUM, NCBRESET, NCBASTAT}));
}

// --- Message filter ------------------------------------------------------------------------------

TEST_F(LauncherTest, FilterDropsControlNAndRightClicksInsideTheBrowser) {
  Start(121);
  const WindowHandle page = 9001;
  const WindowHandle outside = 9002;
  // Makes page a child of the browser's window, which is what the filter goes by; outside gets no
  // such link.
  services().Children.insert({launcher->WebBrowser1.Handle(), page});
  struct Case {
    const char* name;
    TMsg msg;
    bool control_down;
    bool dropped;
  };
  // Ctrl+N is dropped wherever it is pressed, but right-button and context-menu messages only in a
  // child of the browser, not on the browser's own handle. A key message with the transition bit
  // set counts as a release and passes, even when it arrives as WM_KEYDOWN.
  const Case cases[] = {
      {"ctrl+N", {page, WM_KEYDOWN, 'N', 0}, true, true},
      {"ctrl+N elsewhere", {outside, WM_KEYDOWN, 'N', 0}, true, true},
      {"N alone", {page, WM_KEYDOWN, 'N', 0}, false, false},
      {"ctrl+M", {page, WM_KEYDOWN, 'M', 0}, true, false},
      {"ctrl+N key-up", {page, WM_KEYUP, 'N', kKeyTransitionBit}, true, false},
      {"ctrl+N with bit 31", {page, WM_KEYDOWN, 'N', kKeyTransitionBit}, true, false},
      {"right down in page", {page, WM_RBUTTONDOWN, 0, 0}, false, true},
      {"right double in page", {page, WM_RBUTTONDBLCLK, 0, 0}, false, true},
      {"nc right down in page", {page, WM_NCRBUTTONDOWN, 0, 0}, false, true},
      {"nc right double in page", {page, WM_NCRBUTTONDBLCLK, 0, 0}, false, true},
      {"context menu in page", {page, WM_CONTEXTMENU, 0, 0}, false, true},
      {"right down outside", {outside, WM_RBUTTONDOWN, 0, 0}, false, false},
      {"right down on the browser itself",
       {launcher->WebBrowser1.Handle(), WM_RBUTTONDOWN, 0, 0},
       false,
       false},
      {"context menu outside", {outside, WM_CONTEXTMENU, 0, 0}, false, false},
      {"left down in page", {page, WM_LBUTTONDOWN, 0, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Control is not part of the message; the filter asks the services for it, so the key state
    // must be set afresh for each case.
    services().KeysDown.clear();
    if (c.control_down)
      services().KeysDown.insert(VK_CONTROL);
    TMsg msg = c.msg;
    EXPECT_EQ(platform.Application.FilterMessage(msg), c.dropped);
  }
}

// --- Loading banner and page look ----------------------------------------------------------------

TEST_F(LauncherTest, FirstCompletedBlankPageGetsTheBannerOnce) {
  Start(121);
  launcher->WebBrowser1.NavigateComplete2("about:blank");
  // The banner comes first, with its two ellipses spelled as UTF-8 bytes, then the dark
  // background, then the scroll bar is turned off. document.write can replace the page, so the
  // styling has to follow it.
  EXPECT_EQ(
      browser().Scripts,
      (Lines{"document.write('<p align=\"center\"><font color=\"#cccccc\">loading\xE2\x80\xA6"
             "\xE2\x80\xA6</font></p>')",
             "document.body.style.backgroundColor='#0e0905';", "document.body.scroll='no';"}));
  EXPECT_FALSE(LoadingBannerPending);
  launcher->WebBrowser1.NavigateComplete2("about:blank");
  EXPECT_EQ(browser().Scripts.size(), 3u);
}

// The address is compared as a whole and by case. A fragment or a capital letter means some other
// page, and the banner stays pending for the real blank one.
TEST_F(LauncherTest, BannerWaitsForExactlyBlank) {
  Start(121);
  launcher->WebBrowser1.NavigateComplete2("about:blank#x");
  launcher->WebBrowser1.NavigateComplete2("About:blank");
  EXPECT_TRUE(browser().Scripts.empty());
  EXPECT_TRUE(LoadingBannerPending);
}

// The banner is asked for once per run, even when the blank page had no document to take it.
TEST_F(LauncherTest, ExecScriptWithoutDocumentRunsNothing) {
  Start(121);
  browser().HasDocument = false;
  log().Clear();
  launcher->WebBrowser1.NavigateComplete2("about:blank");
  // The log counts the calls made, while Scripts holds only those that had a document to run in,
  // so three calls leave it empty.
  EXPECT_EQ(log().With("Form1.WebBrowser1 ExecScript").size(), 3u);
  EXPECT_TRUE(browser().Scripts.empty());
  EXPECT_FALSE(LoadingBannerPending);
  browser().HasDocument = true;
  // The flag was cleared by the first try, so a document that turns up later gets no banner.
  launcher->WebBrowser1.NavigateComplete2("about:blank");
  EXPECT_TRUE(browser().Scripts.empty());
}

TEST_F(LauncherTest, DocumentCompleteStylesAndMovesBrowserOnlyWhenLookupWorks) {
  Start(121);
  EXPECT_EQ(launcher->WebBrowser1.Left(), -2);
  // An empty answer stands for a lookup that found nothing. The background is still styled, but
  // the browser must stay at its place.
  browser().Responder = [](const std::string&) { return std::nullopt; };
  launcher->WebBrowser1.DocumentComplete("http://login.example.com/");
  EXPECT_EQ(browser().Scripts, (Lines{"document.body.style.backgroundColor='#0e0905';"}));
  EXPECT_EQ(launcher->WebBrowser1.Left(), -2);

  // Any answer at all counts as found, and the browser is then moved from left -2 to -3.
  browser().Responder = [](const std::string&) { return "ok"; };
  launcher->WebBrowser1.DocumentComplete("http://login.example.com/");
  EXPECT_EQ(launcher->WebBrowser1.BoundsRect(), (TRect{-3, -2, 681, 366}));
}

// Each guard is tried alone. The browser is busy while the launcher still has the game, then idle
// after the hand-off; either is enough to keep the page and the browser's place unchanged.
TEST_F(LauncherTest, DocumentCompleteDoesNothingWhileBusyOrAfterHandOff) {
  Start(121);
  browser().Responder = [](const std::string&) { return "ok"; };
  browser().IsBusy = true;
  launcher->WebBrowser1.DocumentComplete("http://login.example.com/");
  browser().IsBusy = false;
  GameHandedOff = true;
  launcher->WebBrowser1.DocumentComplete("http://login.example.com/");
  EXPECT_TRUE(browser().Scripts.empty());
  EXPECT_EQ(launcher->WebBrowser1.Left(), -2);
}

TEST_F(LauncherTest, ChannelTenHidesOverflowAfterEachIdleDownload) {
  for (const std::int32_t channel : {10, 121}) {
    fakes::FakePlatform p;
    TForm1 form(p.Application, channel);
    auto& peer = p.Toolkit.Browser(form.WebBrowser1);
    peer.IsBusy = true;
    form.WebBrowser1.DownloadComplete();
    EXPECT_TRUE(peer.Scripts.empty());
    peer.IsBusy = false;
    form.WebBrowser1.DownloadComplete();
    form.WebBrowser1.DownloadComplete();
    // Which element the script reaches is the backend tests' to show, on a real page.
    EXPECT_EQ(peer.Scripts, channel == 10 ? Lines(2, HideRootOverflowScript()) : Lines{})
        << channel;
  }
}

// --- Close button --------------------------------------------------------------------------------

TEST_F(LauncherTest, CloseButtonStopsClosesAndEndsTheLoop) {
  // Without a desktop folder no shortcut is written in this run.
  services().Folders.clear();
  platform.Toolkit.OnRun = [](TApplication& app) {
    // The click has to come from inside the message loop, where closing can end it. The form is
    // reached through MainForm because CreateForm fills the local pointer here and Form1 stays
    // null.
    static_cast<TForm1*>(app.MainForm())->GraphicControl11.MouseDown(TMouseButton::mbLeft, 3, 3);
    static_cast<TForm1*>(app.MainForm())->GraphicControl11.MouseUp(TMouseButton::mbLeft, 3, 3);
  };
  TForm1* form = nullptr;
  platform.Application.CreateForm(form);
  platform.Application.Run();
  EXPECT_EQ(log().With("Form1.WebBrowser1 Stop").size(), 1u);
  EXPECT_TRUE(platform.Application.Terminated());
  EXPECT_TRUE(platform.Application.IsDestroying());
  EXPECT_FALSE(form->Visible());
  // The last four log lines fix the order: the button is drawn, then the browser stops, the window
  // hides, and the loop is told to quit last.
  const Lines tail(log().Lines().end() - 4, log().Lines().end());
  EXPECT_EQ(tail, (Lines{"Form1.GraphicControl11 Draw /tavrel/enter/close-over.png",
                         "Form1.WebBrowser1 Stop", "Form1 Hide", "App QuitMessageLoop"}));
}

// A close request from the desktop is the close button while the launcher shows, and nothing
// once it has handed the game off for good.
TEST_F(LauncherTest, DesktopCloseRequestIsTheCloseButtonUntilTheHandOff) {
  services().Folders.clear();
  // Same outcome as the mouse click above, this time through the window's own close request.
  platform.Toolkit.OnRun = [](TApplication& app) { app.MainForm()->CloseRequested(); };
  TForm1* form = nullptr;
  platform.Application.CreateForm(form);
  platform.Application.Run();
  EXPECT_EQ(log().With("Form1.WebBrowser1 Stop").size(), 1u);
  EXPECT_TRUE(platform.Application.Terminated());
  EXPECT_TRUE(platform.Application.IsDestroying());
  EXPECT_FALSE(form->Visible());
}

TEST_F(LauncherTest, DesktopCloseRequestAfterTheHandOffEndsNothing) {
  Start(121);
  // After this the game window is the one in use. Closing the hidden launcher must not end the
  // program under it.
  BeforeNavigate("client://loadgame|http://play.example.com/");
  log().Clear();
  launcher->CloseRequested();
  EXPECT_FALSE(platform.Application.Terminated());
  EXPECT_FALSE(platform.Application.IsDestroying());
  EXPECT_TRUE(game->Visible());
  EXPECT_TRUE(log().With("Form1.WebBrowser1 Stop").empty());
}

// --- Hand-off ------------------------------------------------------------------------------------

// The launcher's own calls and the game window's showing, in order.
Lines HandOffSteps(const fakes::CallLog& log) {
  Lines steps;
  for (const std::string& line : log.Lines()) {
    // Of the game window only its showing is kept; its own browser calls, such as
    // "Form2.WebBrowser1 Navigate", would otherwise mix with the launcher's steps.
    if (line.starts_with("Form1") || line == "Form2 Show")
      steps.push_back(line);
  }
  return steps;
}

// One address, with what both windows should do about it. An empty launcher_steps with a null
// game_navigation means that no rule applies: the launcher stays and the game window keeps its
// blank page.
struct HandOffCase {
  const char* name;
  std::int32_t channel;
  const char* url;
  bool cancel;
  Lines launcher_steps;  // browser calls and window changes, in order
  const char* game_navigation;
  bool with_request;
};

TEST_F(LauncherTest, BeforeNavigateRulesRunTheirStepsInOrder) {
  const HandOffCase cases[] = {
      {"A",
       1,
       "http://play.example.com/qlnx/start?s=1",
       true,
       {"Form1.WebBrowser1 Stop", "Form2 Show", "Form1 Hide"},
       "http://play.example.com/qlnx/start?s=1",
       true},
      {"B",
       17,
       "http://play.example.com/go?client=pc",
       true,
       {"Form1.WebBrowser1 Stop", "Form1.WebBrowser1 Navigate about:blank", "Form2 Show",
        "Form1 Hide"},
       "http://play.example.com/go?client=pc",
       false},
      {"C",
       121,
       "client://loadgame|http://play.example.com/s1",
       true,
       {"Form1.WebBrowser1 Navigate about:blank", "Form1.WebBrowser1 Stop", "Form1 Hide",
        "Form2 Show"},
       "http://play.example.com/s1",
       true},
      {"D",
       121,
       "http://play.example.com/s1?openmode=1",
       true,
       {"Form1.WebBrowser1 Navigate about:blank", "Form1.WebBrowser1 Stop", "Form1 Hide",
        "Form2 Show"},
       "http://play.example.com/s1?openmode=1",
       false},
      {"none", 121, "http://login.example.com/next", false, {}, nullptr, false},
  };
  for (const HandOffCase& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::FakePlatform p;
    TForm1 form(p.Application, c.channel);
    // These point to locals of this round. The next round sets them again before it raises an
    // event, and TearDown clears the last pair.
    Form1 = &form;
    TForm2 game(p.Application);
    Form2 = &game;
    form.Show();
    // Building and showing the windows is logged too; clearing here leaves only the steps of the
    // hand-off.
    p.Toolkit.Log.Clear();
    auto request = std::make_shared<FakeRequest>();
    bool cancel = false;
    form.WebBrowser1.BeforeNavigate2(c.url, request, cancel);
    EXPECT_EQ(cancel, c.cancel);
    // At this event a launch cancels the navigation and sets the flag together, or neither
    // happens.
    EXPECT_EQ(GameHandedOff, c.cancel);
    EXPECT_EQ(HandOffSteps(p.Toolkit.Log), c.launcher_steps);
    auto& game_peer = p.Toolkit.Browser(game.WebBrowser1);
    if (c.game_navigation) {
      EXPECT_EQ(game_peer.Navigations.back(), c.game_navigation);
      // Compared by pointer, so the game must get the very same request object, not one built
      // again from the address.
      EXPECT_EQ(game_peer.LastRequest, c.with_request ? request : nullptr);
      EXPECT_EQ(game.Channel, c.channel);
      EXPECT_TRUE(game.GameStarted);
      EXPECT_FALSE(form.Visible());
      EXPECT_TRUE(game.Visible());
    } else {
      // The single blank page comes from the game window's own creation.
      EXPECT_EQ(game_peer.Navigations, (Lines{"about:blank"}));
      EXPECT_TRUE(form.Visible());
    }
  }
}

TEST_F(LauncherTest, NavigateCompleteRulesPassTheAddressAlone) {
  // After completion E hides the launcher before showing the game, the reverse of A, though both
  // addresses hold the same marker. Channel 17 accepts a loadgame address here, and "openmode=1",
  // which starts a game before navigation, is left alone.
  const HandOffCase cases[] = {
      {"E",
       1,
       "http://play.example.com/qlnx",
       false,
       {"Form1.WebBrowser1 Stop", "Form1 Hide", "Form2 Show"},
       "http://play.example.com/qlnx",
       false},
      {"F for 17",
       17,
       "client://loadgame|http://play.example.com/s2",
       false,
       {"Form1.WebBrowser1 Navigate about:blank", "Form1.WebBrowser1 Stop", "Form1 Hide",
        "Form2 Show"},
       "http://play.example.com/s2",
       false},
      {"open mode is not taken after completion",
       121,
       "http://p.example.com/?openmode=1",
       false,
       {},
       nullptr,
       false},
  };
  for (const HandOffCase& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::FakePlatform p;
    TForm1 form(p.Application, c.channel);
    Form1 = &form;
    TForm2 game(p.Application);
    Form2 = &game;
    form.Show();
    LoadingBannerPending = false;
    p.Toolkit.Log.Clear();
    form.WebBrowser1.NavigateComplete2(c.url);
    // Unlike the before-navigate rules, these leave the flag false even when the game has started.
    EXPECT_FALSE(GameHandedOff);
    EXPECT_EQ(HandOffSteps(p.Toolkit.Log), c.launcher_steps);
    auto& game_peer = p.Toolkit.Browser(game.WebBrowser1);
    if (c.game_navigation) {
      EXPECT_EQ(game_peer.Navigations.back(), c.game_navigation);
      // This event has no request to pass on, so the game gets the address and nothing else.
      EXPECT_EQ(game_peer.LastRequest, nullptr);
    } else {
      EXPECT_EQ(game_peer.Navigations, (Lines{"about:blank"}));
    }
  }
}

// The flag set by the first launch does not block a second one; the game window simply navigates
// again, and the blank page at the start is from its creation.
TEST_F(LauncherTest, ASecondLaunchHandsOffAgain) {
  Start(121);
  auto request = std::make_shared<FakeRequest>();
  EXPECT_TRUE(BeforeNavigate("client://loadgame|http://play.example.com/one", request));
  EXPECT_TRUE(BeforeNavigate("client://loadgame|http://play.example.com/two", request));
  EXPECT_EQ(gameBrowser().Navigations,
            (Lines{"about:blank", "http://play.example.com/one", "http://play.example.com/two"}));
}

TEST_F(LauncherTest, ShortLoadGameAddressHandsOverABlankGame) {
  Start(121);
  // Nothing follows the bar, so there is no game address, yet the event is still cancelled and the
  // windows change places.
  EXPECT_TRUE(BeforeNavigate("client://loadgame|"));
  EXPECT_FALSE(launcher->Visible());
  EXPECT_TRUE(game->Visible());
  EXPECT_EQ(gameBrowser().Navigations.back(), "about:blank");
}

TEST_F(LauncherTest, HandOffMovesTheMessageFilterForGood) {
  Start(121);
  const WindowHandle login_page = 9001;
  // Tied to the launcher's browser, so that this one message can tell the two filters apart: the
  // launcher's drops it and the game window's lets it pass.
  services().Children.insert({launcher->WebBrowser1.Handle(), login_page});
  const TMsg right_click{login_page, WM_RBUTTONDOWN, 0, 0};
  TMsg before = right_click;
  ASSERT_TRUE(platform.Application.FilterMessage(before)) << "the launcher's filter drops it";

  BeforeNavigate("client://loadgame|http://play.example.com/");
  // Gives the refresh a page to load again. The list is then emptied, so that whatever it holds
  // afterwards came from F5.
  gameBrowser().Location = "http://play.example.com/";
  gameBrowser().Navigations.clear();
  // The game window's filter takes F5 (a refresh); the launcher's never did.
  TMsg f5{1, WM_KEYDOWN, VK_F5, 0};
  EXPECT_TRUE(platform.Application.FilterMessage(f5));
  EXPECT_EQ(gameBrowser().Navigations, Lines{"http://play.example.com/"});
  // The launcher's filter runs no more, whatever its page does later.
  launcher->WebBrowser1.DocumentComplete("http://login.example.com/");
  BeforeNavigate("http://login.example.com/next");
  TMsg after = right_click;
  EXPECT_FALSE(platform.Application.FilterMessage(after));
}

// --- Link buttons --------------------------------------------------------------------------------

TEST_F(LauncherTest, LinkButtonsOpenTheirTargetsEveryClick) {
  // Channel 121: three by the desktop's opener, the forum in the launcher's own browser.
  Start(121);
  const TChannelRecord& row = *FindChannel(121);
  // The blank and login pages from start-up are removed, leaving only what the clicks cause.
  browser().Navigations.clear();
  // Two rounds show that a link opens on every click, without remembering that it was opened
  // before.
  for (int round = 0; round < 2; ++round) {
    launcher->GraphicControl12.MouseUp(TMouseButton::mbLeft, 1, 1);
    launcher->GraphicControl13.MouseUp(TMouseButton::mbLeft, 1, 1);
    launcher->GraphicControl14.MouseUp(TMouseButton::mbLeft, 1, 1);
    launcher->GraphicControl15.MouseUp(TMouseButton::mbLeft, 1, 1);
  }
  // The launcher's window handle goes along as the owner and appears in the logged call.
  const std::string owner = std::to_string(launcher->Handle());
  const Lines opened{
      "ShellExecute " + owner + " Open " + std::string(row.Links[lkOfficialSite].Address),
      "ShellExecute " + owner + " Open " + std::string(row.Links[lkRecharge].Address),
      "ShellExecute " + owner + " Open " + std::string(row.Links[lkService].Address),
  };
  Lines expected = opened;
  expected.insert(expected.end(), opened.begin(), opened.end());
  // The log order also fixes which button opens what: 12 the official site, 13 recharge and 14
  // service, leaving 15 for the forum.
  EXPECT_EQ(services().Log.With("ShellExecute"), expected);
  EXPECT_EQ(browser().Navigations, (Lines{std::string(row.Links[lkForum].Address),
                                          std::string(row.Links[lkForum].Address)}));
  EXPECT_TRUE(browser().Scripts.empty());
}

TEST_F(LauncherTest, ScriptLinksRunExactWindowOpenText) {
  // Row 72's recharge address ends with a space and row 887's holds placeholder text. Both must
  // come through in the script unchanged, since the address is put between the quotes as it is.
  for (const std::int32_t channel : {1, 72, 887}) {
    SCOPED_TRACE(channel);
    fakes::FakePlatform p;
    TForm1 form(p.Application, channel);
    form.GraphicControl13.MouseUp(TMouseButton::mbLeft, 1, 1);
    form.GraphicControl13.MouseUp(TMouseButton::mbLeft, 1, 1);
    const std::string expected =
        "window.open('" + std::string(FindChannel(channel)->Links[lkRecharge].Address) +
        "','_blank','channelmode=1,resizable=yes,toolbar=no,menubar=no,titlebar=no,"
        "scrollbars=yes');";
    EXPECT_EQ(p.Toolkit.Browser(form.WebBrowser1).Scripts, (Lines{expected, expected}));
  }
  EXPECT_EQ(LinkOpenScript("http://a.example.com/x "),
            "window.open('http://a.example.com/x ','_blank','channelmode=1,resizable=yes,"
            "toolbar=no,menubar=no,titlebar=no,scrollbars=yes');");
}

TEST_F(LauncherTest, LinkButtonsDoNothingWithoutARow) {
  for (const std::int32_t channel : {0, 74}) {
    fakes::FakePlatform p;
    TForm1 form(p.Application, channel);
    // A copy taken before the clicks, because the peer's own list would grow along with any
    // navigation.
    const auto navigations = p.Toolkit.Browser(form.WebBrowser1).Navigations;
    for (TGraphicControl1* b : {&form.GraphicControl12, &form.GraphicControl13,
                                &form.GraphicControl14, &form.GraphicControl15}) {
      b->MouseUp(TMouseButton::mbLeft, 1, 1);
    }
    EXPECT_EQ(p.Toolkit.Browser(form.WebBrowser1).Navigations, navigations);
    EXPECT_TRUE(p.Toolkit.Browser(form.WebBrowser1).Scripts.empty());
    EXPECT_TRUE(p.Services.Log.With("ShellExecute").empty());
  }
}

// --- Desktop shortcut ----------------------------------------------------------------------------

TEST(ShortcutName, KeepsNamesWithoutAThreeLetterExtension) {
  // Only a dot with exactly three characters after it is cut off, and only once. "game.x86" gives
  // "game", while "game.bin.sh" ends in two letters and stays whole. "ab" is too short to have
  // such an ending, and ".exe" leaves an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/tavrel/tavrel", "tavrel"},  {"/opt/tavrel/Tavrel.exe", "Tavrel"},
      {"/opt/tavrel/game.x86", "game"},  {"/opt/tavrel/game.bin.sh", "game.bin.sh"},
      {"/opt/tavrel/run.sh", "run.sh"},  {"/opt/tavrel/ab", "ab"},
      {"/opt/tavrel/.exe", ""},          {"tavrel", "tavrel"},
      {"/opt/my game/游戏.exe", "游戏"},
  };
  for (const auto& [path, name] : cases)
    EXPECT_EQ(ShortcutNameFromPath(path), name) << path;
  // At most 200 bytes of the file name, never splitting a character.
  EXPECT_EQ(ShortcutNameFromPath("/d/" + std::string(250, 'a')), std::string(200, 'a'));
  // The character after the 199 letters takes bytes 200 to 202. A cut at 200 would keep just its
  // first byte, so the name ends before it, at 199.
  const std::string wide = std::string(199, 'a') + "\xE6\xB8\xB8" + "tail";
  EXPECT_EQ(ShortcutNameFromPath("/d/" + wide), std::string(199, 'a'));
}

TEST_F(LauncherTest, ShortcutOnTheDesktopPointsToTheProgram) {
  services().Program = "/opt/tavrel/tavrel";
  Start(121);
  ASSERT_EQ(services().Shortcuts.size(), 1u);
  // The first member is the path of the written file, the second what was put into it.
  const auto& [path, shortcut] = services().Shortcuts[0];
  EXPECT_EQ(path, "/home/p/Desktop/tavrel.desktop");
  EXPECT_EQ(shortcut.Name, "tavrel");
  EXPECT_EQ(shortcut.Target, "/opt/tavrel/tavrel");
  // The description is the desktop folder's path, not a text about the program.
  EXPECT_EQ(shortcut.Description, "/home/p/Desktop");
  // The desktop shows the program's icon: the installed one by name, else the program's own.
  EXPECT_EQ(shortcut.IconName, "tavrel");
  EXPECT_EQ(shortcut.IconPicture, artwork::kAppIcon.Resource);
}

TEST_F(LauncherTest, ShortcutStepByChannelAndPlace) {
  struct Case {
    const char* name;
    std::int32_t channel;
    const char* program;
    bool exists;
    const char* written;  // nullptr: no file written
  };
  // Channel 116 uses a fixed name whatever the program is called, and channel 40 writes nothing. A
  // program already in the desktop folder needs no shortcut, but folders are compared by case, so
  // "/home/p/desktop" counts as another place. A file already there is not overwritten.
  const Case cases[] = {
      {"channel 116 names it Tavrel", 116, "/opt/x/other-name", false,
       "/home/p/Desktop/Tavrel.desktop"},
      {"channel 40 has no step", 40, "/opt/x/tavrel", false, nullptr},
      {"run from the desktop", 121, "/home/p/Desktop/tavrel", false, nullptr},
      {"desktop in other letter case", 121, "/home/p/desktop/tavrel", false,
       "/home/p/Desktop/tavrel.desktop"},
      {"existing file kept", 121, "/opt/x/tavrel", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::FakePlatform p;
    p.Services.Folders[TSpecialFolder::Desktop] = "/home/p/Desktop";
    p.Services.Folders[TSpecialFolder::DesktopDirectory] = "/home/p/Desktop";
    p.Services.Program = c.program;
    if (c.exists)
      p.Services.Files.insert("/home/p/Desktop/tavrel.desktop");
    TForm1 form(p.Application, c.channel);
    if (c.written) {
      ASSERT_EQ(p.Services.Shortcuts.size(), 1u);
      EXPECT_EQ(p.Services.Shortcuts[0].first, c.written);
    } else {
      EXPECT_TRUE(p.Services.Shortcuts.empty());
    }
  }
}

// Windows paths: backslashes, and a shell link beside the desktop's name for the program.
TEST_F(LauncherTest, ShortcutOnAWindowsDesktopIsAShellLink) {
  fakes::FakePlatform p;
  // The fake takes its separator and shortcut extension from these, so the Windows rules can be
  // tested on any system.
  p.Services.Separator = '\\';
  p.Services.Extension = ".lnk";
  p.Services.Folders[TSpecialFolder::Desktop] = "C:\\Users\\p\\Desktop";
  p.Services.Folders[TSpecialFolder::DesktopDirectory] = "C:\\Users\\p\\Desktop";
  p.Services.Program = "C:\\Games\\Tavrel\\tavrel.exe";
  TForm1 form(p.Application, 121);
  ASSERT_EQ(p.Services.Shortcuts.size(), 1u);
  const auto& [path, shortcut] = p.Services.Shortcuts[0];
  EXPECT_EQ(path, "C:\\Users\\p\\Desktop\\tavrel.lnk");
  EXPECT_EQ(shortcut.Name, "tavrel");
  EXPECT_EQ(shortcut.Target, "C:\\Games\\Tavrel\\tavrel.exe");
  EXPECT_EQ(shortcut.Description, "C:\\Users\\p\\Desktop");

  fakes::FakePlatform on_desktop;
  on_desktop.Services.Separator = '\\';
  on_desktop.Services.Folders = p.Services.Folders;
  // Here the program lies in the desktop folder itself. Its folder can be recognised only if the
  // path is split at backslashes.
  on_desktop.Services.Program = "C:\\Users\\p\\Desktop\\tavrel.exe";
  TForm1 from_desktop(on_desktop.Application, 121);
  EXPECT_TRUE(on_desktop.Services.Shortcuts.empty());
}

TEST_F(LauncherTest, RemovedShortcutComesBackAtTheNextStart) {
  Start(121);
  ASSERT_EQ(services().Shortcuts.size(), 1u);
  // Stands for the player deleting the shortcut. Whether to write depends on the file alone, not
  // on a memory of having written it.
  services().Files.clear();
  TForm1 again(platform.Application, 121);
  EXPECT_EQ(services().Shortcuts.size(), 2u);
  // The second start put the file back, so this third one finds it and the count stays at two.
  TForm1 third(platform.Application, 121);
  EXPECT_EQ(services().Shortcuts.size(), 2u);
}

TEST_F(LauncherTest, NoDesktopFolderWritesNothing) {
  // With no folder known there is no path to build, so the step is skipped and start-up goes on.
  services().Folders.clear();
  Start(121);
  EXPECT_TRUE(services().Shortcuts.empty());
}

}  // namespace
}  // namespace tavrel
