// The game window's commands on the real program: keys typed into the game page, F5 on a page
// reached by a POST, and the window menu's cache cleaning.
#include <glib.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/E2eTest.h"
#include "harness/GamePages.h"
#include "harness/WebProcesses.h"

namespace tavrel::e2e {
namespace {

const std::string kGamePath = "/game/121/start";

// The page's top-left corner on the screen: inside the 2-pixel margin and the title bar, moved
// 3 pixels up and left with the browser.
ScreenPoint PageOrigin(const WindowState& game) {
  return {game.Left + 2 - 3, game.Top + 2 + 30 - 3};
}

// The value of a query key of a recorded request, as sent.
std::string QueryValue(const Request& request, const std::string& key) {
  const std::size_t query = request.Target.find('?');
  if (query == std::string::npos) {
    return {};
  }
  const std::string text = request.Target.substr(query + 1);
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('&', at), text.size());
    const std::string pair = text.substr(at, end - at);
    if (pair.starts_with(key + "=")) {
      char* decoded = g_uri_unescape_string(pair.substr(key.size() + 1).c_str(), nullptr);
      std::string value = decoded ? decoded : "";
      g_free(decoded);
      return value;
    }
    at = end + 1;
  }
  return {};
}

class GameCommands : public E2eTest {
 protected:
  // Launches the game page with a POST and answers the game window once the page shows.
  WindowState RunGame(const std::string& game_page) {
    return LaunchGame(kGamePath, game_page).value_or(WindowState{});
  }

  [[nodiscard]] int RequestsFor(const std::string& path) const {
    const auto requests = server_->Requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [&](const Request& r) { return r.Path() == path; }));
  }

  // Opens the window menu from its title-bar button; answers the menu's window once it has drawn
  // its entries.
  [[nodiscard]] std::optional<WindowState> OpenWindowMenu(const WindowState& game) {
    x_->Click(game.Left + game.Width - 2 - 5 - 124 + 15, game.Top + 2 + 15);
    // The menu opens below the title bar, left of the minimise button.
    const int left = game.Left + game.Width - 2 - 5 - 124 + 31 - 150;
    std::optional<WindowState> found;
    const bool drawn = WaitFor([&] {
      for (const WindowState& w : x_->WindowsOf(program_->Pid())) {
        if (w.OverrideRedirect && w.Viewable && std::abs(w.Left - left) < 16 && w.Height > 20) {
          const Image menu = x_->Capture(w.Left, w.Top, w.Width, w.Height);
          if (std::any_of(menu.Pixels.begin(), menu.Pixels.end(),
                          [&](const Rgb& p) { return p != menu.Pixels.front(); })) {
            found = w;
            return true;
          }
        }
      }
      return false;
    });
    return drawn ? found : std::nullopt;
  }

  // Clicks the entry at index of the open window menu, which shows three entries of one height.
  void ChooseEntry(const WindowState& menu, int index) {
    x_->Click(menu.Left + menu.Width / 2, menu.Top + menu.Height * (2 * index + 1) / 6);
  }

  [[nodiscard]] bool MenuShown() {
    for (const WindowState& w : x_->WindowsOf(program_->Pid())) {
      if (w.OverrideRedirect && w.Viewable) {
        return true;
      }
    }
    return false;
  }

  // Whether a file of the program's disk cache holds text (such as a cached address).
  [[nodiscard]] bool StoredInDiskCache(const std::string& text) const {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(sandbox_->CacheHome(), error)) {
      if (!entry.is_regular_file(error)) {
        continue;
      }
      std::ifstream file{entry.path(), std::ios::binary};
      const std::string content{std::istreambuf_iterator<char>{file}, {}};
      if (content.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  [[nodiscard]] bool WaitForRequests(const std::string& path, int count) const {
    return WaitFor([&] { return RequestsFor(path) >= count; });
  }
};

// A game page with a text field that tells the game's server, in order, each key that reaches
// it, its text, when it takes the focus, and each press and context menu of the page.
std::string ReportingGamePage() {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Keys</title></head>"
         "<body style=\"margin:0;background:#2050c0\">"
         "<input id=\"f\" style=\"position:fixed;left:100px;top:100px;width:300px;height:40px\">"
         "<script>var f=document.getElementById('f'),n=0;"
         "function tell(p,k,v){fetch(p+'?n='+(n++)+'&'+k+'='+encodeURIComponent(v),"
         "{cache:'no-store'});}"
         "f.addEventListener('keydown',function(e){tell('/key','k',e.key);});"
         "f.addEventListener('input',function(){tell('/value','v',f.value);});"
         "f.addEventListener('focus',function(){tell('/focus','f','1');});"
         "document.addEventListener('mousedown',function(e){tell('/mouse','b',e.button);});"
         "document.addEventListener('contextmenu',function(e){tell('/menu','b',e.button);});"
         "document.addEventListener('readystatechange',function(){"
         "if(document.readyState=='complete')tell('/ready','r','1');});</script>"
         "</body></html>";
}

// Every key typed into a text field of the game page reaches it exactly once, editing keys and
// the clipboard's included; Ctrl+N never does.
TEST_F(GameCommands, KeysTypedIntoTheGamePageArriveOnceEach) {
  const WindowState game = RunGame(ReportingGamePage());
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(WaitForRequests("/ready", 1)) << "the game page did not load";
  const ScreenPoint origin = PageOrigin(game);
  // The field shows once the game window shows its page.
  ASSERT_TRUE(WaitFor([&] {
    return x_->Capture(origin.X + 200, origin.Y + 120, 1, 1).At(0, 0) == Rgb{0xFF, 0xFF, 0xFF};
  })) << "the text field does not show";
  x_->Click(origin.X + 200, origin.Y + 120);
  // The player types once the caret shows in the field.
  ASSERT_TRUE(WaitForRequests("/focus", 1)) << "the text field does not take the focus";

  x_->Type("ab");
  x_->PressKeys({"Left"});
  x_->Type("c");
  for (const char* key : {"BackSpace", "Return", "Escape", "Right"}) {
    x_->PressKeys({key});
  }
  x_->PressKeys({"Control_L", "a"});
  x_->PressKeys({"Control_L", "c"});
  x_->PressKeys({"End"});
  x_->PressKeys({"Control_L", "v"});
  x_->PressKeys({"Control_L", "n"});

  const std::vector<std::string> expected = {
      "a",       "b", "ArrowLeft", "c", "Backspace", "Enter",   "Escape", "ArrowRight",
      "Control", "a", "Control",   "c", "End",       "Control", "v",      "Control"};
  const auto keys = [&] {
    std::map<int, std::string> by_order;
    for (const Request& request : server_->Requests()) {
      if (request.Path() == "/key") {
        by_order[std::stoi(QueryValue(request, "n"))] = QueryValue(request, "k");
      }
    }
    std::vector<std::string> seen;
    for (const auto& [order, key] : by_order) {
      seen.push_back(key);
    }
    return seen;
  };
  EXPECT_TRUE(WaitFor([&] { return keys().size() >= expected.size(); }))
      << "only " << keys().size() << " keys reached the page";
  EXPECT_EQ(keys(), expected);
  std::string value;
  EXPECT_TRUE(WaitFor([&] {
    int last = -1;
    for (const Request& request : server_->Requests()) {
      if (request.Path() == "/value" && std::stoi(QueryValue(request, "n")) > last) {
        last = std::stoi(QueryValue(request, "n"));
        value = QueryValue(request, "v");
      }
    }
    return value == "abab";
  })) << "the field holds \""
      << value << "\", not \"abab\"";
  for (const WindowState& w : x_->WindowsOf(program_->Pid())) {
    EXPECT_TRUE(!w.Viewable || w.Id == game.Id) << "another window shows: " << w;
  }
}

// Right presses and double presses in the game page reach neither the page nor its context
// menu; a left press does.
TEST_F(GameCommands, RightClicksInTheGamePageAreConsumed) {
  const WindowState game = RunGame(ReportingGamePage());
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(WaitForRequests("/ready", 1)) << "the game page did not load";
  const ScreenPoint centre = GamePageCentre(game);
  ASSERT_TRUE(WaitFor([&] {
    return x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0) == kGamePageColour;
  })) << "the game page does not show";
  // One, two and three quick presses: a press, a double press, a triple one.
  for (int i = 0; i < 3; ++i) {
    x_->Click(centre.X, centre.Y, 3);
  }
  // The left press comes after the right ones, so once it has arrived they would have too.
  x_->Click(centre.X, centre.Y, 1);
  ASSERT_TRUE(WaitForRequests("/mouse", 1)) << "the page did not see the left press";
  std::vector<std::string> presses;
  for (const Request& request : server_->Requests()) {
    if (request.Path() == "/mouse") {
      presses.push_back(QueryValue(request, "b"));
    }
  }
  EXPECT_EQ(presses, std::vector<std::string>{"0"});
  EXPECT_EQ(RequestsFor("/menu"), 0) << "the page's context menu event came";
  for (const WindowState& w : x_->WindowsOf(program_->Pid())) {
    EXPECT_FALSE(w.OverrideRedirect && w.Viewable) << "a menu is open: " << w;
  }
}

// F5 fetches the game page again, plainly by GET, although the page was reached by a POST.
TEST_F(GameCommands, F5OnAPostedPageFetchesItAgainByGet) {
  const WindowState game = RunGame(GamePage("Tavrel"));
  ASSERT_FALSE(HasFailure());
  const auto first =
      server_->WaitForRequest([](const Request& r) { return r.Path() == kGamePath; });
  ASSERT_TRUE(first);
  ASSERT_EQ(first->Method, "POST");
  const ScreenPoint centre = GamePageCentre(game);
  ASSERT_TRUE(WaitFor([&] {
    return x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0) == kGamePageColour;
  })) << "the game page does not show";
  x_->Click(centre.X, centre.Y);
  x_->PressKeys({"F5"});
  ASSERT_TRUE(WaitForRequests(kGamePath, 2)) << "F5 did not fetch the game page again";
  std::vector<Request> pages;
  for (const Request& request : server_->Requests()) {
    if (request.Path() == kGamePath) {
      pages.push_back(request);
    }
  }
  EXPECT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages.back().Method, "GET");
  EXPECT_EQ(pages.back().Body, "");
  EXPECT_EQ(pages.back().Target, kGamePath);
}

// A game page that keeps what a game keeps: on its first load it stores a value in local storage,
// session storage and IndexedDB; on each load it tells the server, at /kept, what it found there
// before writing.
std::string KeepingGamePage() {
  return GamePage("Tavrel", kGamePageColour) +
         "<script>var found={ls:localStorage.getItem('k')||'',ss:sessionStorage.getItem('k')||''};"
         "localStorage.setItem('k','ls');sessionStorage.setItem('k','ss');"
         "var open=indexedDB.open('game',1);"
         "open.onupgradeneeded=function(){open.result.createObjectStore('s');};"
         "open.onsuccess=function(){var tx=open.result.transaction('s','readwrite');"
         "var store=tx.objectStore('s'),get=store.get('k');"
         "get.onsuccess=function(){found.idb=get.result||'';store.put('idb','k');};"
         "tx.oncomplete=function(){fetch('/kept?ls='+found.ls+'&ss='+found.ss+'&idb='+found.idb,"
         "{cache:'no-store'});};};</script>";
}

// The window menu's "清理缓存" empties the browser's cache: the page's script, which the server
// allows to be kept for an hour, is fetched from the server again on the next load, while the
// login's cookie is still sent with it and what the page stored is still there.
TEST_F(GameCommands, CleaningTheCacheFetchesAgainAndKeepsWhatThePageStored) {
  const std::string script = "/game/121/cached.js";
  server_->Route(script, {.Body = "fetch('/ran?'+Date.now(),{cache:'no-store'});",
                          .ContentType = "application/javascript",
                          .Headers = {{"Cache-Control", "max-age=3600"}}});
  const WindowState game = RunGame(KeepingGamePage() + "<script src=\"" + script + "\"></script>");
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(WaitForRequests("/ran", 1)) << "the page's script did not run";
  ASSERT_TRUE(WaitForRequests("/kept", 1)) << "the page did not store its values";
  const ScreenPoint centre = GamePageCentre(game);
  const auto refresh = [&] {
    x_->Click(centre.X, centre.Y);
    x_->PressKeys({"F5"});
  };
  const auto last_kept = [&] {
    const auto requests = server_->Requests();
    const auto kept = std::find_if(requests.rbegin(), requests.rend(),
                                   [](const Request& r) { return r.Path() == "/kept"; });
    return kept == requests.rend() ? std::string{} : kept->Target;
  };

  // Kept: a refresh runs the script from the cache, and finds the stored values.
  refresh();
  ASSERT_TRUE(WaitForRequests("/ran", 2)) << "F5 did not load the page again";
  ASSERT_EQ(RequestsFor(script), 1) << "the engine does not keep the script: nothing to clean";
  ASSERT_TRUE(WaitForRequests("/kept", 2));
  ASSERT_EQ(last_kept(), "/kept?ls=ls&ss=ss&idb=idb") << "the page's values do not last a reload";

  // What the cleaning must remove is on the disk by now, not only on its way there.
  ASSERT_TRUE(WaitFor([&] { return StoredInDiskCache(script); }))
      << "the engine never stores the script in its disk cache";
  // The menu button, then the third entry.
  const auto menu = OpenWindowMenu(game);
  ASSERT_TRUE(menu) << "the window menu does not open";
  ChooseEntry(*menu, 2);
  ASSERT_TRUE(WaitFor([&] { return !MenuShown(); })) << "the window menu does not close";

  refresh();
  ASSERT_TRUE(WaitForRequests("/ran", 3)) << "F5 did not load the page after the cleaning";
  EXPECT_EQ(RequestsFor(script), 2) << "the script came from the cache after the cleaning";
  const auto again = server_->Requests();
  const auto fetched = std::find_if(again.rbegin(), again.rend(),
                                    [&](const Request& r) { return r.Path() == script; });
  ASSERT_NE(fetched, again.rend());
  EXPECT_NE(fetched->Header("Cookie").value_or("").find(kLoginCookie), std::string::npos)
      << "the login's cookie was removed with the cache";
  ASSERT_TRUE(WaitForRequests("/kept", 3));
  EXPECT_EQ(last_kept(), "/kept?ls=ls&ss=ss&idb=idb")
      << "what the page stored was removed with the cache";
  EXPECT_EQ(program_->Status(), "running");
}

// While the cache is being cleaned (the engine's network process is held still, so the cleaning
// cannot end early) the player's input is harmless: the menu opens and a second "清理缓存" is
// taken; F5 loads the page once the cleaning is over, so its script comes from the server again;
// the exit button ends the program with 0 in the middle of a cleaning.
TEST_F(GameCommands, InputWhileTheCacheIsCleanedIsHarmless) {
  const std::string script = "/game/121/cached.js";
  server_->Route(script, {.Body = "fetch('/ran?'+Date.now(),{cache:'no-store'});",
                          .ContentType = "application/javascript",
                          .Headers = {{"Cache-Control", "max-age=3600"}}});
  const WindowState game =
      RunGame(GamePage("Tavrel", kGamePageColour) + "<script src=\"" + script + "\"></script>");
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(WaitForRequests("/ran", 1)) << "the page's script did not run";
  ASSERT_TRUE(WaitFor([&] { return StoredInDiskCache(script); }))
      << "the engine never stores the script in its disk cache";
  const std::vector<pid_t> network = EngineProcessesOf(program_->Pid(), "WebKitNetworkProcess");
  ASSERT_EQ(network.size(), 1u) << "the program has no network process of its own";
  const ScreenPoint centre = GamePageCentre(game);
  const auto clean = [&] {
    const auto menu = OpenWindowMenu(game);
    ASSERT_TRUE(menu) << "the window menu does not open";
    ChooseEntry(*menu, 2);
    ASSERT_TRUE(WaitFor([&] { return !MenuShown(); })) << "the window menu does not close";
  };

  ASSERT_EQ(kill(network[0], SIGSTOP), 0);
  clean();
  clean();
  x_->Click(centre.X, centre.Y);
  x_->PressKeys({"F5"});
  ASSERT_EQ(kill(network[0], SIGCONT), 0);
  ASSERT_TRUE(WaitForRequests("/ran", 2)) << "F5 during the cleaning never loaded the page";
  EXPECT_EQ(RequestsFor(script), 2) << "the page loaded before the cleaning was over";
  EXPECT_EQ(RequestsFor(kGamePath), 2) << "one F5 loaded the page more than once";

  ASSERT_EQ(kill(network[0], SIGSTOP), 0);
  clean();
  x_->Click(game.Left + game.Width - 2 - 5 - 124 + 93 + 15, game.Top + 2 + 15);
  const bool exited = WaitFor([&] { return program_->Exited(); });
  kill(network[0], SIGCONT);
  EXPECT_TRUE(exited && program_->ExitCode() == 0)
      << "the exit button during a cleaning left the program " << program_->Status();
}

// The window menu's first entry refreshes the page; its second hides the window, which, with no
// tray on this desktop, is minimised instead. The open menu is kept as a picture for a person to
// check its captions and shortcut texts.
TEST_F(GameCommands, TheWindowMenuRefreshesAndHides) {
  IconifyRequests iconify{*x_};
  const WindowState game = RunGame(GamePage("Tavrel"));
  ASSERT_FALSE(HasFailure());
  const ScreenPoint centre = GamePageCentre(game);
  ASSERT_TRUE(WaitFor([&] {
    return x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0) == kGamePageColour;
  })) << "the game page does not show";

  const auto menu = OpenWindowMenu(game);
  ASSERT_TRUE(menu) << "the window menu does not open";
  ASSERT_TRUE(x_->CaptureScreen().SavePng(OutputDir() / "window-menu.png"));
  ChooseEntry(*menu, 0);
  ASSERT_TRUE(WaitForRequests(kGamePath, 2)) << "the menu's refresh did not fetch the page";
  const auto requests = server_->Requests();
  const auto refreshed = std::find_if(requests.rbegin(), requests.rend(),
                                      [](const Request& r) { return r.Path() == kGamePath; });
  ASSERT_NE(refreshed, requests.rend());
  EXPECT_EQ(refreshed->Method, "GET");

  ASSERT_TRUE(WaitFor([&] { return !MenuShown(); }));
  const auto again = OpenWindowMenu(game);
  ASSERT_TRUE(again) << "the window menu does not open again";
  ChooseEntry(*again, 1);
  EXPECT_TRUE(WaitFor([&] {
    const auto asked = iconify.Windows();
    return std::find(asked.begin(), asked.end(), game.Id) != asked.end();
  })) << "the menu's hide did not minimise the window";
  const auto shown = x_->FindWindow(program_->Pid(), "Form2");
  EXPECT_TRUE(shown && shown->Viewable) << "the window was hidden with no tray to come back from";
}

// The title bar's exit button ends the program at once with exit code 0.
TEST_F(GameCommands, TheExitButtonEndsTheProgramWithZero) {
  const WindowState game = RunGame(GamePage("Tavrel"));
  ASSERT_FALSE(HasFailure());
  // The player clicks once the page shows; a click sent the moment the window maps can, on a
  // loaded machine, land before the title bar's buttons take input.
  const ScreenPoint centre = GamePageCentre(game);
  ASSERT_TRUE(WaitFor([&] {
    return x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0) == kGamePageColour;
  })) << "the game page does not show";
  x_->Click(game.Left + game.Width - 2 - 5 - 124 + 93 + 15, game.Top + 2 + 15);
  EXPECT_TRUE(WaitFor([&] { return program_->Exited(); }) && program_->ExitCode() == 0)
      << "after the exit button the program " << program_->Status();
}

}  // namespace
}  // namespace tavrel::e2e
