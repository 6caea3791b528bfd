// Every way a partner's login page launches the game reaches the game's server: GET forms, whose
// data takes the place of the action's query in the page's encoding (or the form's own), forms a
// script sends to a new window, windows a script opens and frames sent to a launch address.
#include <glib.h>

#include <ostream>
#include <sstream>
#include <string>

#include "harness/E2eTest.h"

namespace tavrel::e2e {
namespace {

enum class SentBy {
  Script,  // the page's script, as soon as the page is there
  Player,  // the player, clicking the page's submit button
};

struct LaunchCase {
  std::string Name;
  int Channel;
  std::string Charset;  // the login page's encoding
  std::string Body;     // the login page's body; {} stands for the fixture server's address
  SentBy By;
  std::string Method;    // what the game's server receives
  std::string Received;  // path and query
  std::string Sent;      // body
};

void PrintTo(const LaunchCase& launch, std::ostream* out) {
  *out << launch.Name;
}

std::string LoginPath(int channel) {
  return channel == 17 ? "/login17" : "/login/" + std::to_string(channel);
}

std::string WithServer(std::string text) {
  for (std::size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at)) {
    text.replace(at, 2, Address(""));
  }
  return text;
}

// The page's text in its own encoding.
std::string Encoded(const std::string& utf8, const std::string& charset) {
  if (charset == "utf-8")
    return utf8;
  gsize written = 0;
  gchar* converted = g_convert(utf8.data(), static_cast<gssize>(utf8.size()), charset.c_str(),
                               "UTF-8", nullptr, &written, nullptr);
  if (converted == nullptr)
    return {};
  std::string out(converted, written);
  g_free(converted);
  return out;
}

// The player's fields: a name with a space, and text beyond ASCII that each encoding writes its
// own way.
constexpr const char* kFields =
    "<input type=\"hidden\" name=\"user\" value=\"al ice\">"
    "<input type=\"hidden\" name=\"pw\" value=\"\xE4\xB8\xAD\xC3\xA9\">";
constexpr const char* kFieldsUtf8 = "user=al+ice&pw=%E4%B8%AD%C3%A9";
constexpr const char* kFieldsGbk = "user=al+ice&pw=%D6%D0%A8%A6";

// A button over the whole page, for the player to click.
const std::string kSubmitButton =
    "<button type=\"submit\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;"
    "border:0;background:#3cb371\"></button>";

std::string GetForm(const std::string& action, const std::string& more = {},
                    const std::string& extra_field = {}) {
  return "<form id=\"f\" method=\"get\" action=\"" + action + "\"" + more + ">" + extra_field +
         kFields + kSubmitButton + "</form>";
}

// markup as the value of an attribute in double quotes.
std::string Quoted(const std::string& markup) {
  std::string out;
  for (const char c : markup) {
    out += c == '"' ? std::string{"&quot;"} : c == '&' ? std::string{"&amp;"} : std::string(1, c);
  }
  return out;
}

constexpr const char* kSubmitNow = "<script>document.getElementById('f').submit();</script>";

// Login pages whose submit button covers the whole page, for the player to click.
class ClickedLoginPage : public E2eTest {
 protected:
  void ClickTheLoginPage() {
    const Seen launcher = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
    ASSERT_TRUE(launcher.Held) << "the launcher (role Form1) is not shown";
    const int x = launcher.Last->Left + kPanelLeft + kPanelWidth / 2;
    const int y = launcher.Last->Top + kPanelTop + kPanelHeight / 2;
    ASSERT_TRUE(WaitFor([&] { return x_->Capture(x, y, 1, 1).At(0, 0) == kLoginPageColour; }))
        << "the login page's button is not shown";
    x_->Click(x, y);
  }
};

class LaunchWays : public ClickedLoginPage, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchWays, TheGamesServerReceivesTheLaunch) {
  const LaunchCase& launch = GetParam();
  const std::string game_path = launch.Received.substr(0, launch.Received.find('?'));
  server_->Route(game_path, {"<!DOCTYPE html><title>Game</title>"});
  const std::string page = "<!DOCTYPE html><html><head><meta charset=\"" + launch.Charset +
                           "\"><title>Login</title></head><body style=\"margin:0\">" +
                           WithServer(launch.Body) + "</body></html>";
  const std::string encoded = Encoded(page, launch.Charset);
  ASSERT_FALSE(encoded.empty()) << "the page cannot be written in " << launch.Charset;
  server_->Route(LoginPath(launch.Channel), {encoded, "text/html; charset=" + launch.Charset});
  const Program& program = Start(launch.Channel);

  if (launch.By == SentBy::Player) {
    ASSERT_NO_FATAL_FAILURE(ClickTheLoginPage());
  }

  const auto request = server_->WaitForRequest(
      [&](const Request& candidate) { return candidate.Path() == game_path; });
  ASSERT_TRUE(request) << "the game's server received no request for " << game_path;
  EXPECT_EQ(request->Method, launch.Method);
  EXPECT_EQ(request->Target, launch.Received);
  EXPECT_EQ(request->Body, launch.Sent);

  const Seen game = WaitForWindow("Form2", [](const WindowState& w) { return w.Viewable; });
  ASSERT_TRUE(game.Held) << "the game window (role Form2) is not shown";
  const auto launcher = x_->FindWindow(program.Pid(), "Form1");
  ASSERT_TRUE(launcher);
  EXPECT_FALSE(launcher->Viewable) << "the launcher shows: " << *launcher;
  int requests = 0;
  std::ostringstream asked;
  for (const Request& seen : server_->Requests()) {
    if (seen.Path() == game_path) {
      ++requests;
      asked << "\n  " << seen;
    }
  }
  EXPECT_EQ(requests, 1) << "the game page was asked for more than once:" << asked.str();
}

const std::string kUtf8Query = std::string{"?"} + kFieldsUtf8;
const std::string kGbkQuery = std::string{"?"} + kFieldsGbk;

INSTANTIATE_TEST_SUITE_P(
    GetForms, LaunchWays,
    ::testing::Values(
        // The form's data replaces the action's query, so its options go with it.
        LaunchCase{"LoadGame", 121, "utf-8",
                   GetForm("client://loadgame|{}/game/121/start?windowsize=max") + kSubmitNow,
                   SentBy::Script, "GET", "/game/121/start" + kUtf8Query, ""},
        LaunchCase{"LoadGameClicked", 121, "utf-8", GetForm("client://loadgame|{}/game/121/start"),
                   SentBy::Player, "GET", "/game/121/start" + kUtf8Query, ""},
        LaunchCase{"LoadGameInAGbkPage", 121, "gbk",
                   GetForm("client://loadgame|{}/game/121/start") + kSubmitNow, SentBy::Script,
                   "GET", "/game/121/start" + kGbkQuery, ""},
        LaunchCase{"LoadGameWithTheFormsOwnEncoding", 121, "utf-8",
                   GetForm("client://loadgame|{}/game/121/start?x=1", " accept-charset=\"gbk\""),
                   SentBy::Player, "GET", "/game/121/start" + kGbkQuery, ""},
        LaunchCase{"LoadGameInAFrame", 121, "utf-8",
                   "<iframe srcdoc=\"" +
                       Quoted(GetForm("client://loadgame|{}/game/121/start") + kSubmitNow) +
                       "\"></iframe>",
                   SentBy::Script, "GET", "/game/121/start" + kUtf8Query, ""},
        // Channel 17 lets the address load and takes it over once it completes.
        LaunchCase{"LoadGameCompletedChannel17", 17, "utf-8",
                   GetForm("client://loadgame|{}/game/17/start?x=1") + kSubmitNow, SentBy::Script,
                   "GET", "/game/17/start" + kUtf8Query, ""},
        // Addresses the engine navigates itself; the launch marks stay where the data cannot
        // take their place.
        LaunchCase{"ShortCodeChannel1", 1, "gbk", GetForm("{}/game/qlnx/start?x=1") + kSubmitNow,
                   SentBy::Script, "GET", "/game/qlnx/start" + kGbkQuery, ""},
        LaunchCase{"ClientFormChannel17", 17, "utf-8",
                   GetForm("{}/game/17/start", "",
                           "<input type=\"hidden\" name=\"client\" value=\"pc\">") +
                       kSubmitNow,
                   SentBy::Script, "GET", "/game/17/start?client=pc&" + std::string{kFieldsUtf8},
                   ""},
        LaunchCase{"OpenMode", 121, "gbk",
                   GetForm("{}/game/121/start", "",
                           "<input type=\"hidden\" name=\"openmode\" value=\"1\">") +
                       kSubmitNow,
                   SentBy::Script, "GET", "/game/121/start?openmode=1&" + std::string{kFieldsGbk},
                   ""}),
    [](const auto& info) { return info.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    Scripts, LaunchWays,
    ::testing::Values(
        // A script may not open a new window, but it may launch the game: the request goes with
        // its data as the same form clicked would send it.
        LaunchCase{"PostFormToANewWindow", 121, "utf-8",
                   "<form id=\"f\" method=\"post\" target=\"_blank\" "
                   "action=\"client://loadgame|{}/game/121/start\">" +
                       std::string{kFields} + "</form>" + kSubmitNow,
                   SentBy::Script, "POST", "/game/121/start", kFieldsUtf8},
        LaunchCase{
            "GetFormToANewWindow", 121, "utf-8",
            GetForm("client://loadgame|{}/game/121/start", " target=\"_blank\"") + kSubmitNow,
            SentBy::Script, "GET", "/game/121/start" + kUtf8Query, ""},
        LaunchCase{"WindowOpen", 121, "utf-8",
                   "<script>window.open('client://loadgame|{}/game/121/start?a=1');</script>",
                   SentBy::Script, "GET", "/game/121/start?a=1", ""},
        LaunchCase{"FrameAddressSet", 121, "utf-8",
                   "<iframe id=\"g\"></iframe><script>document.getElementById('g').src="
                   "'client://loadgame|{}/game/121/start?a=1';</script>",
                   SentBy::Script, "GET", "/game/121/start?a=1", ""},
        LaunchCase{"FrameInTheMarkup", 121, "utf-8",
                   "<iframe src=\"client://loadgame|{}/game/121/start?a=1\"></iframe>",
                   SentBy::Script, "GET", "/game/121/start?a=1", ""}),
    [](const auto& info) { return info.param.Name; });

class LaunchScript : public ClickedLoginPage {};

// The launch script readies its submission path once a page has loaded, on a form of its own.
// A page that watches for submissions and changes to its document, in itself and in a frame with
// an opaque origin, sees none, nothing navigates and nothing launches; a click then still launches.
TEST_F(LaunchScript, ReadiesItsSubmissionPathUnseenAndLaunchesNothing) {
  server_->Route("/game/121/start", {"<!DOCTYPE html><title>Game</title>"});
  // Each document counts what it sees from its load on (but the body's style, which the launcher
  // sets); the top one reports well after.
  const std::string watch =
      "var seen = {submits: 0, changes: 0};"
      "addEventListener('submit', function () { ++seen.submits; }, true);"
      "addEventListener('load', function () {"
      "new MutationObserver(function (r) { seen.changes += r.length; })"
      ".observe(document, {childList: true, subtree: true,"
      "attributeFilter: ['action', 'method', 'target', 'formaction', 'src']}); });";
  const std::string frame = "<!DOCTYPE html><script>" + watch +
                            "addEventListener('load', function () { setTimeout(function () {"
                            "parent.postMessage(JSON.stringify(seen), '*'); }, 300); });</script>";
  const std::string page =
      "<!DOCTYPE html><html><head><title>Login</title><script>" + watch +
      "var framed = null; addEventListener('message', function (e) { framed = e.data; });"
      "addEventListener('load', function () { setTimeout(function () {"
      "fetch('/report?top=' + encodeURIComponent(JSON.stringify(seen)) + '&frame=' +"
      "encodeURIComponent(framed)); }, 600); });</script></head><body style=\"margin:0\">" +
      GetForm(WithServer("client://loadgame|{}/game/121/start")) +
      "<iframe sandbox=\"allow-scripts\" srcdoc=\"" + Quoted(frame) + "\"></iframe></body></html>";
  server_->Route("/login/121", {page});
  const Program& program = Start(121);

  const auto report = server_->WaitForRequest(
      [](const Request& candidate) { return candidate.Path() == "/report"; });
  ASSERT_TRUE(report) << "the login page did not report";
  const std::string quiet = "%7B%22submits%22%3A0%2C%22changes%22%3A0%7D";
  EXPECT_EQ(report->Target, "/report?top=" + quiet + "&frame=" + quiet);
  for (const Request& seen : server_->Requests()) {
    EXPECT_TRUE(seen.Path() == "/login/121" || seen.Path() == "/report")
        << "the page or the program asked for more: " << seen;
  }
  const auto game = x_->FindWindow(program.Pid(), "Form2");
  EXPECT_FALSE(game && game->Viewable) << "the game window shows: " << *game;

  ASSERT_NO_FATAL_FAILURE(ClickTheLoginPage());
  const auto launch = server_->WaitForRequest(
      [](const Request& candidate) { return candidate.Path() == "/game/121/start"; });
  ASSERT_TRUE(launch) << "the click did not launch the game";
  EXPECT_EQ(launch->Target, std::string{"/game/121/start?"} + kFieldsUtf8);
}

}  // namespace
}  // namespace tavrel::e2e
