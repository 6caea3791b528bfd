// The four link buttons above the login page as the player uses them: a script opens a browser
// window of its own per click, the desktop's handler for web addresses gets the address, or the
// launcher's own browser loads the page; the build's catalogue row says which.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/E2eTest.h"

namespace tavrel::e2e {
namespace {

namespace fs = std::filesystem;

// Centres of the buttons, in the launcher's client coordinates.
constexpr Point kOfficial{448 + 65, 119 + 30};
constexpr Point kRecharge{594 + 65, 119 + 30};
constexpr Point kService{741 + 65, 119 + 30};
constexpr Point kForum{888 + 65, 120 + 30};

// Client geometry of the browser panel.
constexpr Point kPanelCentre{kPanelLeft + kPanelWidth / 2, kPanelTop + kPanelHeight / 2};

constexpr Rgb kLinkPageColour{0x46, 0x82, 0xb4};

class LinkTest : public E2eTest {
 protected:
  // Starts the program and waits until its launcher shows the login page; fails the test
  // otherwise.
  std::optional<WindowState> StartAndShowLogin(int channel) {
    Start(channel);
    const Seen shown = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
    EXPECT_TRUE(shown.Held) << "the launcher (role Form1) is not shown; program "
                            << program_->Status();
    if (!shown.Held) {
      return std::nullopt;
    }
    EXPECT_TRUE(WaitForPanelColour(*shown.Last, kLoginPageColour)) << "no login page shown";
    return shown.Last;
  }

  [[nodiscard]] bool WaitForPanelColour(const WindowState& launcher, Rgb colour) {
    return WaitFor([&] {
      return x_->Capture(launcher.Left + kPanelCentre.X, launcher.Top + kPanelCentre.Y, 1, 1)
                 .At(0, 0) == colour;
    });
  }

  void ClickButton(const WindowState& launcher, Point button) {
    x_->Click(launcher.Left + button.X, launcher.Top + button.Y);
  }

  [[nodiscard]] std::vector<Request> RequestsFor(const std::string& path) const {
    std::vector<Request> found;
    for (const Request& request : server_->Requests()) {
      if (request.Path() == path) {
        found.push_back(request);
      }
    }
    return found;
  }

  // The program's shown windows with that title.
  [[nodiscard]] std::vector<WindowState> ShownWindowsTitled(const std::string& title) {
    std::vector<WindowState> found;
    for (const WindowState& window : x_->WindowsOf(program_->Pid())) {
      if (window.Viewable && window.Title == title) {
        found.push_back(window);
      }
    }
    return found;
  }
};

std::string Unescaped(const std::string& text) {
  gchar* plain = g_uri_unescape_string(text.c_str(), nullptr);
  std::string copy = plain != nullptr ? plain : "";
  g_free(plain);
  return copy;
}

// --- Opened by a script in the login page --------------------------------------------------------

struct ScriptLinkCase {
  std::string Name;
  int Channel;
  Point Button;
  std::string Path;    // of the link page
  std::string Target;  // what the link page's request asks for, percent-decoded
};

void PrintTo(const ScriptLinkCase& link, std::ostream* out) {
  *out << link.Name;
}

// A login page whose own script keeps trying to open a window, with no gesture of the player's,
// for as long as it is shown; it reports its first try and every window it gets.
std::string LoginPageOpeningWindowsByItself(int channel) {
  return ColourPage(
      "Login " + std::to_string(channel), kLoginPageColour,
      "<script>var tries = 0; setInterval(function() {"
      "  var opened = window.open('/links/popup-no-gesture');"
      "  if (opened || tries++ == 0) fetch('/report/popup?opened=' + (opened ? 1 : 0));"
      "}, 0);</script>");
}

class ScriptLinks : public LinkTest, public ::testing::WithParamInterface<ScriptLinkCase> {};

TEST_P(ScriptLinks, EachClickOpensOneMoreBrowserWindow) {
  const ScriptLinkCase& link = GetParam();
  const std::string login_path = "/login/" + std::to_string(link.Channel);
  server_->Route(login_path, {LoginPageOpeningWindowsByItself(link.Channel)});
  server_->Route(link.Path, {ColourPage("Link page", kLinkPageColour)});
  const auto launcher = StartAndShowLogin(link.Channel);
  ASSERT_TRUE(launcher);

  ASSERT_TRUE(server_->WaitForRequest([](const Request& r) { return r.Path() == "/report/popup"; }))
      << "the login page's own script does not run";

  for (const std::size_t clicks : {1U, 2U}) {
    ClickButton(*launcher, link.Button);
    std::vector<Request> requests;
    EXPECT_TRUE(WaitFor([&] {
      requests = RequestsFor(link.Path);
      return requests.size() >= clicks && ShownWindowsTitled("Link page").size() >= clicks;
    })) << "after "
        << clicks << " clicks: " << requests.size() << " requests for " << link.Path << ", "
        << ShownWindowsTitled("Link page").size() << " windows show the link page";
    ASSERT_EQ(requests.size(), clicks);
    EXPECT_EQ(requests.back().Method, "GET");
    EXPECT_EQ(Unescaped(requests.back().Target), link.Target);
  }

  // The windows open where the program puts them, one over the other: the last one shows.
  const std::vector<WindowState> opened = ShownWindowsTitled("Link page");
  ASSERT_EQ(opened.size(), 2U);
  const WindowState& last = opened.back();
  Rgb middle;
  EXPECT_TRUE(WaitFor([&] {
    middle = x_->Capture(last.Left + last.Width / 2, last.Top + last.Height / 2, 1, 1).At(0, 0);
    return middle == kLinkPageColour;
  })) << "the link page does not show in its window "
      << last << ": " << middle;
  EXPECT_TRUE(x_->FindWindow(program_->Pid(), "Form1")->Viewable) << "the launcher went away";
  EXPECT_EQ(RequestsFor("/links/popup-no-gesture").size(), 0U)
      << "the login page's own script opened a window";
  for (const Request& report : RequestsFor("/report/popup")) {
    EXPECT_EQ(report.Target, "/report/popup?opened=0")
        << "the login page's own script got a window";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ScriptLinks,
    ::testing::Values(
        ScriptLinkCase{"Recharge", 1, kRecharge, "/links/1/recharge", "/links/1/recharge"},
        ScriptLinkCase{"Forum", 1, kForum, "/links/1/forum", "/links/1/forum"},
        // Text that reads like placeholders arrives as it stands in the catalogue.
        ScriptLinkCase{"ServiceWithPlaceholderText", 887, kService, "/links/887/service",
                       "/links/887/service?user={username}&sid={serverid}"}),
    [](const auto& info) { return info.param.Name; });

// --- Opened by the desktop, or in the launcher --------------------------------------------------

// The desktop's handler for web addresses, as a desktop entry of the sandboxed user's: a small
// program that writes each address it is started with as one line of a file.
class DesktopHandler : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    const fs::path recorder = sandbox_->Root() / "record-link";
    std::ofstream{recorder} << "#!/bin/sh\n"
                            << "# One line per start; several arguments would show as tabs.\n"
                            << "IFS='\t'\n"
                            << "printf '%s\\n' \"$*\" >> '" << Record().string() << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);
    const fs::path applications = sandbox_->DataHome() / "applications";
    fs::create_directories(applications);
    std::ofstream{applications / "tavrel-e2e-link-recorder.desktop"}
        << "[Desktop Entry]\nType=Application\nName=Link recorder\nNoDisplay=true\n"
        << "Exec=" << recorder.string() << " %u\n"
        << "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream{sandbox_->ConfigHome() / "mimeapps.list"}
        << "[Default Applications]\n"
        << "x-scheme-handler/http=tavrel-e2e-link-recorder.desktop\n"
        << "x-scheme-handler/https=tavrel-e2e-link-recorder.desktop\n";
  }

  [[nodiscard]] fs::path Record() const { return sandbox_->Root() / "links-opened.txt"; }

  // The addresses the handler has been started with so far, in the order they were written.
  [[nodiscard]] std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::ifstream in{Record()};
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  // Waits until the handler has been started count times in all; answers what it got.
  [[nodiscard]] std::vector<std::string> WaitForOpened(std::size_t count) const {
    std::vector<std::string> opened;
    static_cast<void>(WaitFor([&] {
      opened = Opened();
      return opened.size() >= count;
    }));
    std::sort(opened.begin(), opened.end());
    return opened;
  }
};

using ShellLinks = DesktopHandler;

TEST_F(ShellLinks, EachClickHandsTheAddressToTheDesktopOnce) {
  const auto launcher = StartAndShowLogin(121);
  ASSERT_TRUE(launcher);

  for (const Point button : {kOfficial, kRecharge, kService, kRecharge}) {
    ClickButton(*launcher, button);
  }

  std::vector<std::string> expected = {
      Address("/links/121/official"), Address("/links/121/recharge"),
      Address("/links/121/recharge"), Address("/links/121/service")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(WaitForOpened(expected.size()), expected);
  // The desktop's handler, not a browser of the program, opened them.
  for (const std::string kind : {"official", "recharge", "service"}) {
    EXPECT_EQ(RequestsFor("/links/121/" + kind).size(), 0U) << kind;
  }
  for (const WindowState& window : x_->WindowsOf(program_->Pid())) {
    if (window.Id != launcher->Id) {
      EXPECT_FALSE(window.Viewable) << "a second window is shown: " << window;
    }
  }
  EXPECT_TRUE(x_->FindWindow(program_->Pid(), "Form1")->Viewable) << "the launcher went away";
}

using LauncherLink = DesktopHandler;

TEST_F(LauncherLink, ForumOpensInTheLauncherAndTheOtherButtonsStillWork) {
  server_->Route("/links/121/forum", {ColourPage("Forum 121", kLinkPageColour)});
  const auto launcher = StartAndShowLogin(121);
  ASSERT_TRUE(launcher);

  ClickButton(*launcher, kForum);
  const auto forum =
      server_->WaitForRequest([](const Request& r) { return r.Path() == "/links/121/forum"; });
  ASSERT_TRUE(forum) << "the forum page was not asked for";
  EXPECT_EQ(forum->Method, "GET");
  EXPECT_TRUE(WaitForPanelColour(*launcher, kLinkPageColour))
      << "the forum page does not show in the launcher's browser";
  EXPECT_TRUE(Opened().empty()) << "the desktop was asked to open " << Opened().front();

  ClickButton(*launcher, kOfficial);
  EXPECT_EQ(WaitForOpened(1), std::vector<std::string>{Address("/links/121/official")});
  ClickButton(*launcher, kForum);
  EXPECT_TRUE(WaitFor([&] { return RequestsFor("/links/121/forum").size() == 2; }))
      << "a second click on the forum button loads nothing";
  EXPECT_TRUE(x_->FindWindow(program_->Pid(), "Form1")->Viewable) << "the launcher went away";
}

}  // namespace
}  // namespace tavrel::e2e
