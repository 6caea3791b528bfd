// The browser peer on WebKitGTK: the order of navigations around a blank page, stops, the
// launch POST sent again by another view, scripts, windows pages open, a dead web process.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/PageText.h"
// Last: it brings Xlib's macros.
#include "harness/Backend.h"

namespace tavrel::gtk {
namespace {

TEST_F(Backend, ABlankPageCompletesBeforeTheNavigationAskedForRightAfterItStarts) {
  server.Page("/login", "<html><title>login</title><body>login page</body></html>");
  server.Hold("/login");
  BrowserForm form(*g_application, "Form1", 50, /*launchers=*/true);
  form.NavigateComplete = [&](const std::string& url) {
    if (url == "about:blank") {
      form.Browser.ExecScript("document.write('<p>loading\u2026\u2026</p>')");
    }
  };
  form.Browser.Navigate("about:blank");
  form.Browser.Navigate(server.Url("/login"));
  EXPECT_TRUE(form.Browser.Busy());
  ASSERT_TRUE(RunUntil([&] { return !server.Requests("/login").empty(); }));
  // While the login page is on its way, the blank page shows what was written into it.
  EXPECT_EQ(EvaluateNow(form.Browser, "document.body.innerText"), "loading……");
  server.Release("/login");
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/login")); }));
  const auto blank_committed = form.IndexOf("committed about:blank");
  const auto login_before = form.IndexOf("before " + server.Url("/login"));
  ASSERT_GE(blank_committed, 0);
  EXPECT_GT(login_before, blank_committed);
  EXPECT_LT(form.IndexOf("before about:blank"), blank_committed);
  EXPECT_EQ(form.Browser.LocationURL(), server.Url("/login"));
  EXPECT_FALSE(form.Browser.Busy());
  EXPECT_EQ(form.Log.back(), "download");
}

TEST_F(Backend, StopDropsTheNavigationsWaitingForTheBlankPage) {
  // The launcher's browser: the game window's leaves out its first blank page while hidden.
  BrowserForm form(*g_application, "Form1", 50, /*launchers=*/true);
  form.Browser.Navigate("about:blank");
  form.Browser.Navigate(server.Url("/dropped"));
  form.Browser.Stop();
  form.Browser.Navigate(server.Url("/after"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/after")); }));
  EXPECT_TRUE(server.Requests("/dropped").empty());
}

const char* kLoginForm = R"(<html><body>
<form id="f" method="post" action="client://loadgame|GAME" enctype="ENCTYPE">
<input name="user" value="player one"><input name="token" value="a&b=c中">
</form></body></html>)";

std::string LoginForm(const std::string& game, const std::string& enctype) {
  std::string html = kLoginForm;
  html.replace(html.find("GAME"), 4, game);
  html.replace(html.find("ENCTYPE"), 7, enctype);
  return html;
}

// The launcher's road: a form posts to a launch address; the first view cancels it from inside
// its handler (with nested Navigate and Stop) and the second view sends the request again.
void HandOff(PageServer& server, const std::string& enctype, const std::string& expected_type) {
  server.Page("/login", LoginForm(server.Url("/game?windowsize=max"), enctype));
  BrowserForm launcher(*g_application, "Form1", 50);
  BrowserForm game(*g_application, "Form2", 700);
  launcher.BeforeNavigate = [&](const std::string& url, const NavigationRequestPtr& request,
                                bool& cancel) {
    if (url.find("lient://loadgame|") == std::string::npos)
      return;
    launcher.Browser.Navigate("about:blank");
    launcher.Browser.Stop();
    cancel = true;
    game.Browser.Navigate(url.substr(18), request);
  };
  launcher.Browser.Navigate(server.Url("/login"));
  ASSERT_TRUE(RunUntil([&] { return launcher.Logged("document " + server.Url("/login")); }));
  launcher.Browser.ExecScript("document.getElementById('f').submit()");
  ASSERT_TRUE(
      RunUntil([&] { return game.Logged("document " + server.Url("/game?windowsize=max")); }));
  EXPECT_TRUE(launcher.Logged("before client://loadgame|" + server.Url("/game?windowsize=max")));
  const auto posts = server.Requests("/game");
  ASSERT_EQ(posts.size(), 1U);
  EXPECT_EQ(posts[0].Method, "POST");
  EXPECT_EQ(posts[0].ContentType.substr(0, expected_type.size()), expected_type);
  if (expected_type == "application/x-www-form-urlencoded") {
    EXPECT_EQ(posts[0].Body, "user=player+one&token=a%26b%3Dc%E4%B8%AD");
  } else {
    EXPECT_NE(posts[0].Body.find("name=\"user\"\r\n\r\nplayer one\r\n"), std::string::npos);
    EXPECT_NE(posts[0].Body.find("a&b=c中"), std::string::npos);
  }
  EXPECT_EQ(posts[0].Referer.substr(0, server.Url("/").size()), server.Url("/"));
  // The launcher never left its page for the launch address.
  EXPECT_FALSE(
      launcher.Logged("committed client://loadgame|" + server.Url("/game?windowsize=max")));
}

TEST_F(Backend, ALaunchFormPostIsSentAgainByAnotherViewWithItsBody) {
  HandOff(server, "application/x-www-form-urlencoded", "application/x-www-form-urlencoded");
}

TEST_F(Backend, AMultipartLaunchPostIsSentAgainByAnotherView) {
  HandOff(server, "multipart/form-data", "multipart/form-data; boundary=");
}

// An engine keeps each page sent with a body in the view's history for as long as the view
// lives: a view takes eight such pages, and the next goes to a new view.
TEST_F(Backend, AViewTakesEightPagesSentWithABodyAndTheNextGoesToANewView) {
  server.Page("/login", LoginForm(server.Url("/game"), "application/x-www-form-urlencoded"));
  server.Page("/game", "<html><body>game</body></html>");
  BrowserForm launcher(*g_application, "Form1", 50);
  BrowserForm game(*g_application, "Form2", 700);
  NavigationRequestPtr posted;
  launcher.BeforeNavigate = [&](const std::string& url, const NavigationRequestPtr& request,
                                bool& cancel) {
    if (url.find("lient://loadgame|") == std::string::npos)
      return;
    cancel = true;
    posted = request;
  };
  launcher.Browser.Navigate(server.Url("/login"));
  ASSERT_TRUE(RunUntil([&] { return launcher.Logged("document " + server.Url("/login")); }));
  launcher.Browser.ExecScript("document.getElementById('f').submit()");
  ASSERT_TRUE(RunUntil([&] { return posted != nullptr; }));

  const std::string loaded = "document " + server.Url("/game");
  std::vector<int> renewed;
  GtkWidget* view = ViewOf(game.Browser);
  for (int page = 1; page <= 18; ++page) {
    game.Log.clear();
    game.Browser.Navigate(server.Url("/game"), posted);
    ASSERT_TRUE(RunUntil([&] {
      return std::any_of(game.Log.begin(), game.Log.end(),
                         [&](const std::string& line) { return line.starts_with(loaded); });
    })) << "page "
        << page << " does not load";
    if (ViewOf(game.Browser) != view) {
      renewed.push_back(page);
      view = ViewOf(game.Browser);
    }
  }
  // The launch request's first sending does not count as one with a body (the engine tells
  // its method only after), so the count is taken between renewals.
  ASSERT_EQ(renewed.size(), 2U) << "renewed at page " << (renewed.empty() ? 0 : renewed[0]);
  EXPECT_EQ(renewed[1] - renewed[0], 8);
  EXPECT_EQ(server.Requests("/game").size(), 18U);
}

TEST_F(Backend, ScriptsAnswerAsTextOrNothing) {
  BrowserForm form(*g_application);
  bool early = false;
  std::optional<std::string> before_document = "unset";
  form.Browser.Evaluate("1", [&](std::optional<std::string> value) {
    early = true;
    before_document = std::move(value);
  });
  EXPECT_FALSE(early) << "the answer comes later, never inside the call";
  ASSERT_TRUE(RunUntil([&] { return early; }));
  EXPECT_EQ(before_document, std::nullopt);
  // No document: the script runs nowhere, and is not kept for the next page either.
  form.Browser.ExecScript("document.title = 'x'");

  form.Browser.Navigate(server.Url("/page"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/page")); }));
  EXPECT_EQ(EvaluateNow(form.Browser, "document.title"), "/page");
  EXPECT_EQ(EvaluateNow(form.Browser, "1 + 1"), "2");
  EXPECT_EQ(EvaluateNow(form.Browser, "'a' + 'b'"), "ab");
  EXPECT_EQ(EvaluateNow(form.Browser, "null"), "null");
  EXPECT_EQ(EvaluateNow(form.Browser, "undefined"), "undefined");
  EXPECT_EQ(EvaluateNow(form.Browser, "document.compatMode"), "BackCompat");
  EXPECT_EQ(EvaluateNow(form.Browser, "throw new Error('no')"), std::nullopt);
  form.Browser.ExecScript("document.title = 'set by script'");
  EXPECT_EQ(EvaluateNow(form.Browser, "document.title"), "set by script");
}

// The launcher's scroll bar script reaches the element that scrolls in each document mode.
TEST_F(Backend, TheLoginOverflowScriptHidesTheRootElementOfEitherMode) {
  server.Page("/standards", "<!DOCTYPE html><html><body>standards</body></html>");
  server.Page("/quirks", "<html><body>quirks</body></html>");
  struct Case {
    std::string Path;
    std::string Overflow;  // of the html element, then of the body
  };
  for (const Case& c : {Case{"/standards", "hidden|"}, Case{"/quirks", "|hidden"}}) {
    BrowserForm form(*g_application);
    form.Browser.Navigate(server.Url(c.Path));
    ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url(c.Path)); }));
    form.Browser.ExecScript(HideRootOverflowScript());
    EXPECT_EQ(EvaluateNow(form.Browser,
                          "document.documentElement.style.overflow + '|' + "
                          "document.body.style.overflow"),
              c.Overflow)
        << c.Path;
  }
}

TEST_F(Backend, OurScriptsMayOpenWindowsThePagesOwnMayNot) {
  server.Page("/opener",
              "<html><body><script>window.open('/by-page', '_blank')</script></body></html>");
  BrowserForm form(*g_application);
  form.Show();
  ASSERT_TRUE(
      RunUntil([&] { return gtk_widget_get_mapped(reinterpret_cast<GtkWidget*>(form.Handle())); }));
  const int before = ToplevelCount();
  form.Browser.Navigate(server.Url("/opener"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/opener")); }));
  form.Browser.ExecScript("window.open('/by-us', '_blank', 'width=300,height=200')");
  ASSERT_TRUE(RunUntil([&] { return !server.Requests("/by-us").empty(); }));
  ASSERT_TRUE(RunUntil([&] { return ToplevelCount() == before + 1; }));
  // The page's own script, run without a gesture, opened nothing.
  EXPECT_TRUE(server.Requests("/by-page").empty());
  // The opened window closes itself, once its page is in (a script run before would end with
  // the document it ran in).
  const auto opened = [&]() -> WebKitWebView* {
    WebKitWebView* found = nullptr;
    GList* list = gtk_window_list_toplevels();
    for (GList* l = list; l; l = l->next) {
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
      const gchar* uri = child && WEBKIT_IS_WEB_VIEW(child)
                             ? webkit_web_view_get_uri(WEBKIT_WEB_VIEW(child))
                             : nullptr;
      if (uri && g_str_has_suffix(uri, "/by-us") &&
          !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(child)))
        found = WEBKIT_WEB_VIEW(child);
    }
    g_list_free(list);
    return found;
  };
  ASSERT_TRUE(RunUntil([&] { return opened() != nullptr; }));
  webkit_web_view_evaluate_javascript(opened(), "window.close()", -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  EXPECT_TRUE(RunUntil([&] { return ToplevelCount() == before; }));
}

TEST_F(Backend, AKilledWebProcessLeavesTheBrowserUsable) {
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/one"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/one")); }));
  bool terminated = false;
  g_signal_connect(ViewOf(form.Browser), "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason,
                                  gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &terminated);
  webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(ViewOf(form.Browser)));
  ASSERT_TRUE(RunUntil([&] { return terminated; }));
  g_signal_handlers_disconnect_by_data(ViewOf(form.Browser), &terminated);
  form.Browser.Navigate(server.Url("/two"));
  EXPECT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/two")); }));
}

// Only the launcher's browser waits for its blank pages to be painted, and not while its own
// loading line stands over the first one: a page of its own comes first to take the line away.
TEST_F(Backend, ABlankPageOnTheScreenIsPaintedBeforeTheNextPageStarts) {
  server.Page("/first", "<html><body style='background: #0000ff'>first</body></html>");
  server.Page("/login", "<html><body style='background: #00ff00'>login</body></html>");
  server.Hold("/login");
  BrowserForm form(*g_application, "Form1", 50, /*launchers=*/true);
  form.Show();
  form.Browser.Navigate(server.Url("/first"));
  ASSERT_TRUE(RunUntil([&] { return ScreenPixel(form.Left() + 300, form.Top() + 300).B == 255; }));
  form.NavigateComplete = [&](const std::string& url) {
    if (url == "about:blank")
      form.Browser.ExecScript("document.body.style.backgroundColor = '#0e0905'");
  };
  form.Browser.Navigate("about:blank");
  form.Browser.Navigate(server.Url("/login"));
  ASSERT_TRUE(RunUntil([&] { return !server.Requests("/login").empty(); }));
  // The login page is on its way (its server has not answered yet): what shows is the dark
  // blank page.
  EXPECT_TRUE(RunUntil([&] {
    const Rgb c = ScreenPixel(form.Left() + 300, form.Top() + 300);
    return c.R == 0x0e && c.G == 0x09 && c.B == 0x05;
  }));
  EXPECT_FALSE(form.Logged("committed " + server.Url("/login")));
  server.Release("/login");
  EXPECT_TRUE(RunUntil([&] { return ScreenPixel(form.Left() + 300, form.Top() + 300).G == 255; }));
}

TEST_F(Backend, APageThatCannotLoadKeepsItsAddressAndCompletes) {
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/one"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/one")); }));
  form.Log.clear();
  const std::string refused = "http://127.0.0.1:39/refused";  // nothing listens there
  form.Browser.Navigate(refused);
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + refused); }));
  EXPECT_EQ(form.Log,
            (std::vector<std::string>{"before " + refused, "download", "committed " + refused,
                                      "document " + refused, "download"}));
  EXPECT_EQ(form.Browser.LocationURL(), refused);
  EXPECT_FALSE(form.Browser.Busy());
}

// The error page shows the address as it stands, whatever markup its text spells.
TEST_F(Backend, TheErrorPageShowsTheAddressAsText) {
  BrowserForm form(*g_application);
  const std::string refused = "http://127.0.0.1:39/refused?q=&lt;b&gt;&quot;&amp;";
  form.Browser.Navigate(refused);
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + refused); }));
  EXPECT_EQ(EvaluateNow(form.Browser, "document.title"), refused);
  EXPECT_EQ(EvaluateNow(form.Browser, "document.querySelector('p').textContent"), refused);
}

TEST_F(Backend, StopEndsALoadWithItsDownloadCompletionOnly) {
  server.Page("/slow", "<html>slow</html>");
  server.Hold("/slow");
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/slow"));
  ASSERT_TRUE(RunUntil([&] { return !server.Requests("/slow").empty(); }));
  form.Browser.Stop();
  ASSERT_TRUE(RunUntil([&] { return form.Logged("download"); }));
  Settle(1500);
  server.Release("/slow");
  Settle(500);
  EXPECT_EQ(form.Log, (std::vector<std::string>{"before " + server.Url("/slow"), "download"}));
  EXPECT_FALSE(form.Browser.Busy());
}

// A page left for a blank one runs nothing more: its timers and requests end with it, however
// soon after asking for the blank page the browser is stopped.
TEST_F(Backend, ABlankPageAskedForBeforeAStopReplacesThePage) {
  server.Page("/pinging",
              "<html><body><script>setInterval(() => fetch('/ping', {cache: 'no-store'}), 50);"
              "</script></body></html>");
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/pinging"));
  ASSERT_TRUE(RunUntil([&] { return server.Requests("/ping").size() >= 2; }));
  form.Browser.Navigate("about:blank");
  form.Browser.Stop();
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document about:blank"); }));
  EXPECT_EQ(form.Browser.LocationURL(), "about:blank");
  const auto pings = server.Requests("/ping").size();
  Settle(500);
  EXPECT_EQ(server.Requests("/ping").size(), pings);
  EXPECT_FALSE(form.Browser.Busy());
}

TEST_F(Backend, ALaunchLinkLeftToTheBrowserCompletesUnderItsOwnAddress) {
  const std::string launch = "client://loadgame|" + server.Url("/game");
  server.Page("/login", "<html><body><a id=a href='" + launch + "'>go</a></body></html>");
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/login"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/login")); }));
  form.Log.clear();
  form.Browser.ExecScript("document.getElementById('a').click()");
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + launch); }));
  EXPECT_EQ(form.Log,
            (std::vector<std::string>{"before " + launch, "download", "committed " + launch,
                                      "document " + launch, "download"}));
  EXPECT_EQ(form.Browser.LocationURL(), launch);
  EXPECT_TRUE(server.Requests("/game").empty());
}

}  // namespace
}  // namespace tavrel::gtk
