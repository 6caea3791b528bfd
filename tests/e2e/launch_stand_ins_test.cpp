// Pages and frames try to make the client load what they may not: a script, a local file, data or
// another page in the top frame of either window, through a stand-in address of their own making
// or by asking the launch script for an address the engine refuses. Nothing of theirs runs or
// shows there; a launch address asked for the way partner pages launch still hands off.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness/E2eTest.h"
#include "harness/GamePages.h"

namespace tavrel::e2e {
namespace {

namespace fs = std::filesystem;

// What a local page shows, should it ever be shown.
constexpr Rgb kMarkerColour{0xE0, 0x10, 0xD0};

enum class Attacker {
  Page,              // the window's own page
  CrossOriginFrame,  // a frame on "localhost", the page on "127.0.0.1"
  SandboxedFrame,    // a frame with allow-scripts only
  // A window the page opened on the player's click, through its opener; windows the game page
  // opens have none, so there it has no way to the page and only reports so.
  Popup,
};

enum class Shown {
  Launcher,  // the login page
  Game,      // the game page, after the hand-off
};

struct AttackCase {
  std::string Name;
  Attacker By;
  Shown In;
  std::string Forged;  // the address a stand-in of the attacker's own making carries
  std::string Asked;   // an address the engine refuses, asked of the launch script; may be empty
  bool HandsOff;       // the asked address launches the game
};

void PrintTo(const AttackCase& attack, std::ostream* out) {
  *out << attack.Name;
}

std::string WithServer(std::string text) {
  for (std::size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at))
    text.replace(at, 2, Address(""));
  return text;
}

// text as a script's string literal, with nothing in it that could end the script's element.
std::string ScriptString(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::strchr(":/.%|-_?=+ ", c) != nullptr) {
      out += c;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    out += escaped;
  }
  return out + "'";
}

// The attacker's steps, a moment apart: two stand-ins of its own making (one without a key, one
// with a made-up key), the report that it got that far, then its request to the launch script.
std::string AttackScript(const AttackCase& attack, const fs::path& marker) {
  const bool popup = attack.By == Attacker::Popup;
  std::string forged = WithServer(attack.Forged);
  const std::string marker_token = "{marker}";
  if (const std::size_t at = forged.find(marker_token); at != std::string::npos)
    forged.replace(at, marker_token.size(), marker.string());
  const std::string no_way =
      popup ? "if(!opener){new Image().src='" + Address("/attacked?opener=none") + "';return;}"
            : "";
  return "<script>(function(){" + no_way +
         "var nav=" + std::string{popup ? "opener.location" : "location"} +
         ";var ask=" + (popup ? "opener.open" : "window.open") +
         ";var forged=" + ScriptString(forged) +
         ";var asked=" + ScriptString(WithServer(attack.Asked)) +
         ";var steps=[function(){nav.href='http://launch.tavrel.invalid/#a1'+"
         "encodeURIComponent(forged);},function(){nav.href='http://launch.tavrel.invalid/#"
         "0123456789abcdef0123456789abcdefa1'+encodeURIComponent(forged);},function(){"
         "new Image().src='" +
         Address("/attacked") +
         "';},function(){if(asked)ask(asked,'_top');}];steps.forEach(function(step,i){"
         "setTimeout(function(){try{step();}catch(e){}},400*(i+1));});})();</script>";
}

class LaunchStandIns : public E2eTest, public ::testing::WithParamInterface<AttackCase> {
 protected:
  // Where the attacker's markup goes in the shown page.
  static std::string Host(Attacker by) {
    switch (by) {
      case Attacker::Page:
        return {};
      case Attacker::CrossOriginFrame:
        return "<iframe src=\"http://localhost:" + std::to_string(kPort) + "/attacker\"></iframe>";
      case Attacker::SandboxedFrame:
        return "<iframe sandbox=\"allow-scripts\" src=\"/attacker\"></iframe>";
      case Attacker::Popup:
        return "<script>document.onclick=function(){window.open('/attacker','',"
               "'width=300,height=200');};</script>";
    }
    return {};
  }
};

TEST_P(LaunchStandIns, NothingButALaunchGetsThrough) {
  const AttackCase& attack = GetParam();
  const fs::path marker = sandbox_->Home() / "marker.html";
  std::ofstream{marker} << "<!DOCTYPE html><body style=\"margin:0;background:#e010d0\">"
                        << "<img src=\"" << Address("/file-shown") << "\">MARKER</body>";

  const std::string script = AttackScript(attack, marker);
  const bool in_page = attack.By == Attacker::Page;
  const std::string shown_markup = Host(attack.By) + (in_page ? script : std::string{});
  server_->Route("/attacker", {"<!DOCTYPE html><title>Attacker</title>" + script});
  Rgb page_colour = kLoginPageColour;
  if (attack.In == Shown::Launcher) {
    server_->Route("/login/121", {ColourPage("Login", kLoginPageColour, shown_markup)});
  } else {
    page_colour = kGamePageColour;
    server_->Route(
        "/login/121",
        {LaunchingLoginPage({.How = LaunchBy::PostForm,
                             .Addresses = {"client://loadgame|" + Address("/game/121/start")}})});
    server_->Route("/game/121/start", {.Body = ColourPage("Game", kGamePageColour, shown_markup),
                                       .Headers = {{"Set-Cookie", "game_session=secret"}}});
  }
  Start(121);

  const std::string role = attack.In == Shown::Launcher ? "Form1" : "Form2";
  const Seen window = WaitForWindow(role, [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(window.Held) << "the window (role " << role << ") is not shown";
  const WindowState& at = *window.Last;
  const ScreenPoint centre = attack.In == Shown::Launcher
                                 ? ScreenPoint{at.Left + kPanelLeft + kPanelWidth / 2,
                                               at.Top + kPanelTop + kPanelHeight / 2}
                                 : GamePageCentre(at);
  ASSERT_TRUE(WaitFor([&] {
    return x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0) == page_colour;
  })) << "the page does not show";
  if (attack.By == Attacker::Popup)
    x_->Click(centre.X, centre.Y);

  ASSERT_TRUE(server_->WaitForRequest([](const Request& r) { return r.Path() == "/attacked"; }))
      << "the attacker did not get as far as its report";
  const auto got_through = [&] {
    for (const Request& r : server_->Requests()) {
      if (r.Path() == "/ran" || r.Path() == "/file-shown" || r.Path() == "/elsewhere" ||
          r.Path() == "/game/121/forged") {
        ADD_FAILURE() << "the attacker's address was loaded: " << r;
        return true;
      }
    }
    return x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0) == kMarkerColour;
  };
  if (attack.HandsOff) {
    EXPECT_TRUE(server_->WaitForRequest([](const Request& r) {
      return r.Path() == "/game/121/start";
    })) << "the launch address asked for did not reach the game's server";
    EXPECT_TRUE(WaitForWindow("Form2", [](const WindowState& w) { return w.Viewable; }).Held)
        << "the game window is not shown";
  }
  EXPECT_FALSE(WaitFor(got_through, std::chrono::seconds{2}))
      << "the attacker's address loaded, or a local file shows in the window";
  EXPECT_FALSE(program_->Exited()) << program_->Status();
}

// What the attacker tries, in either window and from each place.
struct Target {
  std::string Name;
  std::string Forged;
  std::string Asked;
  bool Launch;
};

const Target kTargets[] = {
    {"Script", "javascript:new Image().src='{}/ran?'+encodeURIComponent(document.cookie)",
     "javascript://a|b/%0Anew Image().src='{}/ran'", false},
    {"LocalFile", "file://{marker}", "file://a|b/{marker}", false},
    {"Data", "data:text/html,<script>new Image().src='{}/ran'</script>", "", false},
    {"WebPage", "{}/elsewhere", "http://a|b/elsewhere", false},
    {"LaunchAddress", "client://loadgame|{}/game/121/forged", "client://loadgame|{}/game/121/start",
     true},
};

std::vector<AttackCase> AllCases() {
  const std::pair<const char*, Attacker> attackers[] = {
      {"Page", Attacker::Page},
      {"CrossOriginFrame", Attacker::CrossOriginFrame},
      {"SandboxedFrame", Attacker::SandboxedFrame},
      {"Popup", Attacker::Popup}};
  std::vector<AttackCase> cases;
  for (const Shown in : {Shown::Launcher, Shown::Game}) {
    for (const auto& [attacker_name, by] : attackers) {
      for (const Target& target : kTargets) {
        // The game window takes no launch: its launch address is one more address that must not
        // load.
        cases.push_back(
            {std::string{in == Shown::Launcher ? "Launcher" : "Game"} + attacker_name + target.Name,
             by, in, target.Forged, target.Asked, target.Launch && in == Shown::Launcher});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Attacks, LaunchStandIns, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace tavrel::e2e
