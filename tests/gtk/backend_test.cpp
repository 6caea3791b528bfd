// Functional tests of the GTK backend: real GTK, real WebKitGTK, a fixture server on 127.0.0.1,
// synthetic input through XTest. Needs an X display (Xvfb).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Artwork.h"
#include "core/CleanCache.h"
#include "core/GameForm.h"
#include "gtk/GtkBrowser.h"
#include "gtk/GtkCommon.h"
#include "gtk/GtkServices.h"
#include "gtk/GtkToolkit.h"
#include "platform/Application.h"
#include "platform/Controls.h"

// Last: Xlib's macros clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Button1

namespace tavrel::gtk {
namespace {

namespace fs = std::filesystem;

// --- Fixture server -----------------------------------------------------------------------------

struct Received {
  // The path alone, as libsoup hands it to the handler. A request for "/game?windowsize=max" is
  // kept, and looked up, as "/game".
  std::string Path;
  std::string Method;
  std::string Body;
  // This and the two header fields below stay empty when the request did not carry the header.
  std::string ContentType;
  std::string Referer;
  std::string Cookie;
};

// An HTTP server inside the test process. It is served by the same main loop as the widgets, so it
// takes and answers requests only while that loop runs, and neither the page table nor the request
// log needs a lock. Pages are set up with Page before they are asked for; Handle records each
// request and then answers it. The handler holds a plain pointer to this object, so the object has
// to stay at one address for as long as the server lives.
class FixtureServer {
 public:
  FixtureServer() {
    server_ = soup_server_new(nullptr, nullptr);
    // A null path makes this the default handler, so one function answers for every address.
    soup_server_add_handler(server_, nullptr, Handle, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port, so test processes running side by side do not
    // collide. The port chosen is read back from the server's own address list below.
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    if (error)
      std::abort();
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    // The caller owns both the list and the addresses in it, so the elements are released along
    // with the links.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~FixtureServer() { g_object_unref(server_); }

  [[nodiscard]] std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // A second call for the same path replaces the first page. With a delay the request is logged on
  // arrival, but the answer leaves that many milliseconds later.
  void Page(const std::string& path, std::string html, int delay_ms = 0) {
    pages_[path] = {std::move(html), delay_ms};
  }
  // Returns copies in order of arrival, matched on the exact path. An empty result means that no
  // such request has come in yet, which tests use both as something to wait for and as proof of
  // absence.
  [[nodiscard]] std::vector<Received> Requests(const std::string& path) const {
    std::vector<Received> out;
    for (const auto& r : received_) {
      if (r.Path == path)
        out.push_back(r);
    }
    return out;
  }

 private:
  struct PageData {
    std::string Html;
    int DelayMs;
  };

  static void Handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                     gpointer data) {
    auto* self = static_cast<FixtureServer*>(data);
    Received r;
    r.Path = path;
    r.Method = soup_server_message_get_method(msg);
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    // Requests without a body, as a plain GET is, leave Body empty.
    if (body && body->length)
      r.Body.assign(body->data, static_cast<std::size_t>(body->length));
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    if (const char* type = soup_message_headers_get_one(headers, "Content-Type")) {
      r.ContentType = type;
    }
    if (const char* cookie = soup_message_headers_get_one(headers, "Cookie"))
      r.Cookie = cookie;
    if (const char* referer = soup_message_headers_get_one(headers, "Referer"))
      r.Referer = referer;
    // Logged before the answer is prepared or delayed. A test can therefore wait for the request
    // and then look at the browser while the response is still outstanding.
    self->received_.push_back(r);
    // A path nobody registered still answers 200, with a small page whose title is the path. Tests
    // that need just some page to load can ask for an address such as "/one" without setting it
    // up.
    auto found = self->pages_.find(path);
    const std::string html = found != self->pages_.end()
                                 ? found->second.Html
                                 : "<html><title>" + r.Path + "</title></html>";
    soup_server_message_set_status(msg, 200, nullptr);
    // The text is a local that dies with this call, so libsoup has to take a copy of it.
    soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_COPY, html.data(),
                                     html.size());
    if (found != self->pages_.end() && found->second.DelayMs > 0) {
      // Pausing holds back the response without blocking the loop, so the browser and the test go
      // on meanwhile. The extra reference keeps the message alive until the timer fires, even if
      // the client goes away first; the timer gives it back after resuming the message.
      soup_server_message_pause(msg);
      g_object_ref(msg);
      g_timeout_add(
          static_cast<guint>(found->second.DelayMs),
          [](gpointer m) -> gboolean {
            soup_server_message_unpause(static_cast<SoupServerMessage*>(m));
            g_object_unref(m);
            // One shot: the reference taken for this timer is gone, so it must not run a second
            // time.
            return G_SOURCE_REMOVE;
          },
          msg);
    }
  }

  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::map<std::string, PageData> pages_;
  std::vector<Received> received_;
};

// --- The platform under test --------------------------------------------------------------------

GtkToolkit* g_toolkit = nullptr;
// These pointers refer to objects that main owns. They are set before the first test runs, and the
// one application is shared by the whole run, so state left on it by one test is seen by the next.
GtkServices* g_services = nullptr;
TApplication* g_application = nullptr;

// Runs the real message loop, with the application's filter, until done() holds.
bool RunUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
  // A condition that already holds returns without turning the loop at all, so nothing pending is
  // processed in that case.
  if (done())
    return true;
  struct Wait {
    const std::function<bool()>* Done;
    // Monotonic microseconds, so a change of the wall clock cannot shorten or stretch the wait.
    // The default of 10000 ms is 10,000,000 µs from now.
    gint64 Deadline;
    bool Met = false;
  } wait{&done, g_get_monotonic_time() + gint64{timeout_ms} * 1000};
  // The condition is polled every 5 ms from inside the loop. It may itself call RunUntil, as
  // conditions using EvaluateNow do: GLib does not dispatch a source again from within its own
  // callback, so the outer condition is not entered twice.
  g_timeout_add(
      5,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Wait*>(data);
        // The condition is tried before the clock is looked at, so one that comes true on the very
        // last tick still counts as met.
        w->Met = (*w->Done)();
        if (w->Met || g_get_monotonic_time() > w->Deadline) {
          // Quitting the loop and removing the timer happen in the same step, because the timer
          // points at a local of RunUntil that is gone once the function returns.
          g_toolkit->QuitMessageLoop();
          return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
      },
      &wait);
  g_toolkit->RunMessageLoop(*g_application);
  return wait.Met;
}

// Lets pending work run for a while; only for proving that something does NOT happen.
void Settle(int ms) {
  const gint64 until = g_get_monotonic_time() + gint64{ms} * 1000;
  // The limit lies a second beyond the wanted time, so the wait ends by its condition and not by
  // the timeout. Settle(200) is done after about 200 ms and would give up at 1200 ms.
  RunUntil([&] { return g_get_monotonic_time() > until; }, ms + 1000);
}

// GDK's own connection, so synthetic input and the toolkit's requests reach the X server in the
// order in which they were made.
Display* XDisplay() {
  return gdk_x11_get_default_xdisplay();
}

// Coordinates are those of the whole screen, not of a window; -1 means the screen the pointer is
// on. The flush matters: without it the request could sit in Xlib's buffer. The resulting events
// come back from the server and are seen only when the loop runs next.
void PointerTo(int x, int y) {
  XTestFakeMotionEvent(XDisplay(), -1, x, y, CurrentTime);
  XFlush(XDisplay());
}
// X numbering: 1 is the left button and 3 the right. A click takes two calls, down and up.
void Button(unsigned button, bool down) {
  XTestFakeButtonEvent(XDisplay(), button, down ? True : False, CurrentTime);
  XFlush(XDisplay());
}
void Key(KeySym keysym, bool down) {
  // XTest presses keys, not characters. The symbol serves only to find its key, so XK_S and XK_s
  // press the same one, and a capital letter needs Shift held by a separate call.
  XTestFakeKeyEvent(XDisplay(), XKeysymToKeycode(XDisplay(), keysym), down ? True : False,
                    CurrentTime);
  XFlush(XDisplay());
}

// A form with one browser filling it; the browser's events are written into a log.
class BrowserForm : public TForm {
 public:
  explicit BrowserForm(TApplication& app, const std::string& name = "Form1", int left = 50)
      : TForm(app, name) {
    SetBounds(left, 50, 640, 480);
    Browser.SetBounds(0, 0, 640, 480);
    // The event is logged before the test's own hook runs. Whatever the hook sets off, such as a
    // nested Navigate, is therefore logged after the event that caused it.
    Browser.OnBeforeNavigate2 = [this](TWebBrowser*, const std::string& url,
                                       const NavigationRequestPtr& request, bool& cancel) {
      Log.push_back("before " + url);
      if (BeforeNavigate)
        BeforeNavigate(url, request, cancel);
    };
    Browser.OnNavigateComplete2 = [this](TWebBrowser*, const std::string& url) {
      Log.push_back("committed " + url);
      if (NavigateComplete)
        NavigateComplete(url);
    };
    Browser.OnDocumentComplete = [this](TWebBrowser* b, const std::string& url) {
      // The suffix makes the log tell whether the browser was still busy. Logged compares whole
      // lines, so a test that waits for "document " plus the address also proves that the browser
      // was idle at that moment.
      Log.push_back("document " + url + (b->Busy() ? " busy" : ""));
    };
    Browser.OnDownloadComplete = [this](TWebBrowser*) { Log.push_back("download"); };
    // Comes after the bounds and the event handlers are set, so no event of the new window can be
    // missing from the log.
    Realize();
  }

  [[nodiscard]] bool Logged(const std::string& line) const {
    return std::find(Log.begin(), Log.end(), line) != Log.end();
  }
  // Gives the first place of the line, or -1 when it is absent. Since -1 is smaller than any real
  // place, a test comparing two places should first make sure that the lines are there.
  [[nodiscard]] std::ptrdiff_t IndexOf(const std::string& line) const {
    auto it = std::find(Log.begin(), Log.end(), line);
    return it == Log.end() ? -1 : it - Log.begin();
  }

  TWebBrowser Browser{this, "WebBrowser1"};
  std::vector<std::string> Log;
  // Optional hook. It receives the request itself, which another browser can be given to send
  // again, and it may set the flag to cancel the navigation.
  std::function<void(const std::string&, const NavigationRequestPtr&, bool&)> BeforeNavigate;
  std::function<void(const std::string&)> NavigateComplete;
};

// Turns the asynchronous Evaluate into a plain call by running the loop until the answer arrives,
// so other events are handled in the meantime. An empty result means that the script gave no
// value, for instance because it threw.
std::optional<std::string> EvaluateNow(TWebBrowser& browser, const std::string& script) {
  bool done = false;
  std::optional<std::string> result;
  browser.Evaluate(script, [&](std::optional<std::string> value) {
    result = std::move(value);
    done = true;
  });
  EXPECT_TRUE(RunUntil([&] { return done; }));
  return result;
}

// The browser's handle is a container and the WebKit view is its first child. Yields null when the
// container is empty. Only the list is freed here; the widgets still belong to the container.
GtkWidget* ViewOf(TWebBrowser& browser) {
  GList* children =
      gtk_container_get_children(GTK_CONTAINER(reinterpret_cast<GtkWidget*>(browser.Handle())));
  GtkWidget* view = children ? static_cast<GtkWidget*>(children->data) : nullptr;
  g_list_free(children);
  return view;
}

// The fixture is built anew for each test, so every test starts with its own server, an empty
// request log and no pages. The toolkit and the application are shared by all tests.
class Backend : public testing::Test {
 protected:
  FixtureServer server;
  // An earlier test may have left a filter that captured its local variables, which no longer
  // exist. It has to go before this test's first event is handled.
  void SetUp() override { g_application->OnMessage = nullptr; }
};

// --- Browser ------------------------------------------------------------------------------------

TEST_F(Backend, ABlankPageCompletesBeforeTheNavigationAskedForRightAfterItStarts) {
  // The delay of 1.5 seconds leaves time to look at the blank page while the login page has been
  // asked for but not answered.
  server.Page("/login", "<html><title>login</title><body>login page</body></html>", 1500);
  BrowserForm form(*g_application);
  form.NavigateComplete = [&](const std::string& url) {
    if (url == "about:blank") {
      form.Browser.ExecScript("document.write('<p>loading\u2026\u2026</p>')");
    }
  };
  form.Browser.Navigate("about:blank");
  // Issued while the blank page is still loading, so it has to wait its turn. The log must show
  // "before about:blank", then "committed about:blank", and only then "before" for the login
  // address.
  form.Browser.Navigate(server.Url("/login"));
  EXPECT_TRUE(form.Browser.Busy());
  ASSERT_TRUE(RunUntil([&] { return !server.Requests("/login").empty(); }));
  // While the login page is on its way, the blank page shows what was written into it.
  EXPECT_EQ(EvaluateNow(form.Browser, "document.body.innerText"), "loading……");
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/login")); }));
  const auto blank_committed = form.IndexOf("committed about:blank");
  const auto login_before = form.IndexOf("before " + server.Url("/login"));
  // Rules out -1, the answer for a line never logged, which would make the next comparison pass
  // for the wrong reason.
  ASSERT_GE(blank_committed, 0);
  EXPECT_GT(login_before, blank_committed);
  EXPECT_LT(form.IndexOf("before about:blank"), blank_committed);
  EXPECT_EQ(form.Browser.LocationURL(), server.Url("/login"));
  EXPECT_FALSE(form.Browser.Busy());
  // The end of the download is reported after the document, so it closes the log of a finished
  // load.
  EXPECT_EQ(form.Log.back(), "download");
}

TEST_F(Backend, StopDropsTheNavigationsWaitingForTheBlankPage) {
  BrowserForm form(*g_application);
  form.Browser.Navigate("about:blank");
  form.Browser.Navigate(server.Url("/dropped"));
  form.Browser.Stop();
  // The page asked for after the stop doubles as a clock: once it has loaded, a request for the
  // dropped page would have reached the server too, so its absence means something.
  form.Browser.Navigate(server.Url("/after"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/after")); }));
  EXPECT_TRUE(server.Requests("/dropped").empty());
}

// GAME and ENCTYPE are filled in by LoginForm. The field values hold a space, an ampersand, an
// equals sign and a character outside ASCII, which tell the two form encodings apart and show any
// loss on the way between the views.
const char* kLoginForm = R"(<html><body>
<form id="f" method="post" action="client://loadgame|GAME" enctype="ENCTYPE">
<input name="user" value="player one"><input name="token" value="a&b=c中">
</form></body></html>)";

std::string LoginForm(const std::string& game, const std::string& enctype) {
  std::string html = kLoginForm;
  // The search is case-sensitive and takes the first match, so the lower-case "loadgame" and the
  // attribute name "enctype" stay as they are. The numbers 4 and 7 are the lengths of the two
  // placeholders.
  html.replace(html.find("GAME"), 4, game);
  html.replace(html.find("ENCTYPE"), 7, enctype);
  return html;
}

// The launcher's road: a form posts to a launch address; the first view cancels it from inside
// its handler (with nested Navigate and Stop) and the second view sends the request again.
void HandOff(FixtureServer& server, const std::string& enctype, const std::string& expected_type) {
  server.Page("/login", LoginForm(server.Url("/game?windowsize=max"), enctype));
  BrowserForm launcher(*g_application, "Form1", 50);
  BrowserForm game(*g_application, "Form2", 700);
  launcher.BeforeNavigate = [&](const std::string& url, const NavigationRequestPtr& request,
                                bool& cancel) {
    // Other addresses go through untouched. That includes the login page and the about:blank asked
    // for below, so a nested call of this handler ends here.
    if (url.find("lient://loadgame|") == std::string::npos)
      return;
    // Both calls come from inside the handler of the navigation they interrupt. The request has to
    // survive them, because it is handed to the other browser only afterwards.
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
  // Exactly one: the post must neither be lost when the first view cancels it nor be sent by both
  // views.
  ASSERT_EQ(posts.size(), 1U);
  EXPECT_EQ(posts[0].Method, "POST");
  // Only the beginning is compared, because a multipart type ends in a boundary that the engine
  // makes up for each request.
  EXPECT_EQ(posts[0].ContentType.substr(0, expected_type.size()), expected_type);
  if (expected_type == "application/x-www-form-urlencoded") {
    // URL encoding turns the space into "+", "&" into %26, "=" into %3D and the Chinese character
    // into its three UTF-8 bytes, E4 B8 AD.
    EXPECT_EQ(posts[0].Body, "user=player+one&token=a%26b%3Dc%E4%B8%AD");
  } else {
    // In a multipart body the values stand unescaped. Each follows its part's headers and an empty
    // line, which is why two line breaks precede the text.
    EXPECT_NE(posts[0].Body.find("name=\"user\"\r\n\r\nplayer one\r\n"), std::string::npos);
    EXPECT_NE(posts[0].Body.find("a&b=c中"), std::string::npos);
  }
  // The comparison stops after the server's root, so it holds whether the engine sends the full
  // address of the login page or just its origin.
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

TEST_F(Backend, ScriptsAnswerAsTextOrNothing) {
  BrowserForm form(*g_application);
  bool early = false;
  // Starts with a value that no answer gives, so the check below can tell an empty answer from a
  // callback that stored nothing.
  std::optional<std::string> before_document = "unset";
  form.Browser.Evaluate("1", [&](std::optional<std::string> value) {
    early = true;
    before_document = value;
  });
  EXPECT_FALSE(early) << "the answer comes later, never inside the call";
  ASSERT_TRUE(RunUntil([&] { return early; }));
  EXPECT_EQ(before_document, std::nullopt);
  form.Browser.ExecScript("document.title = 'x'");  // no document: nothing happens

  form.Browser.Navigate(server.Url("/page"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/page")); }));
  // Answers arrive as text whatever their type in the script, so the number 2 is "2".
  EXPECT_EQ(EvaluateNow(form.Browser, "1 + 1"), "2");
  EXPECT_EQ(EvaluateNow(form.Browser, "'a' + 'b'"), "ab");
  // A script value of null or undefined is still an answer and comes as a word. An empty optional
  // is kept for scripts that fail, as the thrown error below does.
  EXPECT_EQ(EvaluateNow(form.Browser, "null"), "null");
  EXPECT_EQ(EvaluateNow(form.Browser, "undefined"), "undefined");
  // The server's stock page has no doctype, so the engine lays it out in quirks mode, which
  // scripts see as "BackCompat".
  EXPECT_EQ(EvaluateNow(form.Browser, "document.compatMode"), "BackCompat");
  EXPECT_EQ(EvaluateNow(form.Browser, "throw new Error('no')"), std::nullopt);
  form.Browser.ExecScript("document.title = 'set by script'");
  EXPECT_EQ(EvaluateNow(form.Browser, "document.title"), "set by script");
}

// Counts the windows that are on screen and of the ordinary top-level type; hidden windows and
// popup-type windows are left out. The list belongs to the caller, the windows in it do not.
int ToplevelCount() {
  GList* list = gtk_window_list_toplevels();
  int count = 0;
  for (GList* l = list; l; l = l->next) {
    if (gtk_widget_get_mapped(GTK_WIDGET(l->data)) &&
        gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_TOPLEVEL) {
      ++count;
    }
  }
  g_list_free(list);
  return count;
}

TEST_F(Backend, OurScriptsMayOpenWindowsThePagesOwnMayNot) {
  server.Page("/opener",
              "<html><body><script>window.open('/by-page', '_blank')</script></body></html>");
  BrowserForm form(*g_application);
  form.Show();
  ASSERT_TRUE(
      RunUntil([&] { return gtk_widget_get_mapped(reinterpret_cast<GtkWidget*>(form.Handle())); }));
  // Taken once the form is mapped, so the form is part of the count and one opened window makes
  // exactly one more.
  const int before = ToplevelCount();
  form.Browser.Navigate(server.Url("/opener"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/opener")); }));
  form.Browser.ExecScript("window.open('/by-us', '_blank', 'width=300,height=200')");
  ASSERT_TRUE(RunUntil([&] { return !server.Requests("/by-us").empty(); }));
  // A separate wait, because the request can reach the server before the new window is mapped.
  ASSERT_TRUE(RunUntil([&] { return ToplevelCount() == before + 1; }));
  // The page's own script, run without a gesture, opened nothing.
  EXPECT_TRUE(server.Requests("/by-page").empty());
  // The opened window closes itself.
  GList* list = gtk_window_list_toplevels();
  for (GList* l = list; l; l = l->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
    // An opened window holds its web view directly, while the form's view sits deeper, inside the
    // browser's container. The test therefore closes only what the script opened.
    if (child && WEBKIT_IS_WEB_VIEW(child)) {
      webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(child), "window.close()", -1, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
  }
  g_list_free(list);
  EXPECT_TRUE(RunUntil([&] { return ToplevelCount() == before; }));
}

TEST_F(Backend, AKilledWebProcessLeavesTheBrowserUsable) {
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/one"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/one")); }));
  bool terminated = false;
  // The handler writes into a local of this test through a bare pointer, so it is disconnected
  // again, by that same pointer, as soon as the flag has been read.
  g_signal_connect(ViewOf(form.Browser), "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason,
                                  gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &terminated);
  webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(ViewOf(form.Browser)));
  ASSERT_TRUE(RunUntil([&] { return terminated; }));
  g_signal_handlers_disconnect_by_data(ViewOf(form.Browser), &terminated);
  // The same browser object is used again: the view has to load another page after its process has
  // ended.
  form.Browser.Navigate(server.Url("/two"));
  EXPECT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/two")); }));
}

// --- Message filter -----------------------------------------------------------------------------

TEST_F(Backend, KeysAndRightClicksInThePageGoThroughTheFilter) {
  server.Page("/page",
              "<html><body style='height:400px' oncontextmenu='document.title=\"menu\"'>"
              "<input id=i autofocus></body></html>");
  BrowserForm form(*g_application);
  form.Show();
  form.Browser.Navigate(server.Url("/page"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/page")); }));
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(ViewOf(form.Browser)); }));
  std::vector<TMsg> seen;
  // Runs parallel to seen: entry i tells whether Ctrl was down when message i arrived. It has to
  // be taken inside the filter, since by the time the test looks at the list the keys are up
  // again.
  std::vector<bool> control_down;
  bool drop_right = false;
  g_application->OnMessage = [&](TMsg& msg, bool& handled) {
    seen.push_back(msg);
    // A negative key state means that the key is down, as in the Windows call of that name.
    control_down.push_back(g_services->GetKeyState(VK_CONTROL) < 0);
    // Only N together with Ctrl is dropped; a plain n would go on to the page.
    if (msg.message == WM_KEYDOWN && msg.wParam == 'N' && g_services->GetKeyState(VK_CONTROL) < 0) {
      handled = true;
    }
    if (msg.message == WM_CONTEXTMENU)
      handled = true;
    // A right press soon after another can arrive as a double click, so both messages have to be
    // dropped to keep the press from the page.
    if (drop_right && (msg.message == WM_RBUTTONDOWN || msg.message == WM_RBUTTONDBLCLK)) {
      handled = true;
    }
  };
  // Into the text box, as a player would.
  PointerTo(form.Left() + 20, form.Top() + 18);
  Button(1, true);
  Button(1, false);
  ASSERT_TRUE(
      RunUntil([&] { return EvaluateNow(form.Browser, "document.activeElement.id") == "i"; }));

  // Gives the first matching message, or -1 if there is none. A key of 0 matches whatever wParam
  // holds, which suits the mouse messages.
  const auto find = [&](std::uint32_t message, std::uintptr_t key) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i].message == message && (key == 0 || seen[i].wParam == key)) {
        return static_cast<std::ptrdiff_t>(i);
      }
    }
    return -1;
  };
  Key(XK_Control_L, true);
  Key(XK_n, true);
  Key(XK_n, false);
  Key(XK_Control_L, false);
  Key(XK_x, true);
  Key(XK_x, false);
  // The release of X is the last event sent, so once it is here all the earlier key messages are
  // in the list as well.
  ASSERT_TRUE(RunUntil([&] { return find(WM_KEYUP, 'X') >= 0; }));
  const auto ctrl_n = find(WM_KEYDOWN, 'N');
  ASSERT_GE(ctrl_n, 0);
  EXPECT_TRUE(control_down[static_cast<std::size_t>(ctrl_n)]);
  // The message names the window inside the browser that the key was meant for. A form can thus
  // tell which of its browsers a key belongs to.
  EXPECT_TRUE(
      g_services->IsChild(form.Browser.Handle(), seen[static_cast<std::size_t>(ctrl_n)].hwnd));
  // The transition bit is what marks a release: set for the key going up, clear for the key going
  // down.
  EXPECT_EQ(seen[static_cast<std::size_t>(find(WM_KEYUP, 'N'))].lParam & kKeyTransitionBit,
            kKeyTransitionBit);
  EXPECT_EQ(seen[static_cast<std::size_t>(find(WM_KEYDOWN, 'X'))].lParam & kKeyTransitionBit, 0);
  EXPECT_FALSE(control_down[static_cast<std::size_t>(find(WM_KEYDOWN, 'X'))]);
  // The dropped Ctrl+N never reached the page; the x did.
  EXPECT_TRUE(RunUntil(
      [&] { return EvaluateNow(form.Browser, "document.getElementById('i').value") == "x"; }));
  EXPECT_EQ(EvaluateNow(form.Browser, "document.getElementById('i').value"), "x");

  const int x = form.Left() + 200;
  const int y = form.Top() + 200;
  PointerTo(x, y);
  Button(3, true);
  Button(3, false);
  ASSERT_TRUE(RunUntil([&] { return find(WM_CONTEXTMENU, 0) >= 0; }));
  const auto right = find(WM_RBUTTONDOWN, 0);
  ASSERT_GE(right, 0);
  EXPECT_TRUE(
      g_services->IsChild(form.Browser.Handle(), seen[static_cast<std::size_t>(right)].hwnd));
  // The screen point is packed as in Windows, with y in the upper 16 bits and x in the lower. With
  // the form at 50,50 the click is at 250,250, which gives 250 * 65536 + 250 = 16384250.
  EXPECT_EQ(seen[static_cast<std::size_t>(right)].lParam, (y << 16) | x);
  EXPECT_TRUE(g_services->IsChild(form.Browser.Handle(),
                                  seen[static_cast<std::size_t>(find(WM_CONTEXTMENU, 0))].hwnd));
  // The page's own handler still ran; the engine's menu did not open.
  EXPECT_EQ(EvaluateNow(form.Browser, "document.title"), "menu");
  EXPECT_EQ(ToplevelCount(), 1);

  // A dropped right press reaches nothing.
  form.Browser.ExecScript("document.title = ''");
  drop_right = true;
  // Cleared so that find can only meet messages of the second click. The list of Ctrl states is
  // not cleared, so from here on its places no longer match those of seen.
  seen.clear();
  Button(3, true);
  Button(3, false);
  ASSERT_TRUE(RunUntil([&] { return find(WM_RBUTTONDOWN, 0) >= 0; }));
  // Something that must not happen cannot be waited for, so the loop runs a little longer before
  // the two absences are checked.
  Settle(200);
  EXPECT_EQ(find(WM_CONTEXTMENU, 0), -1);
  EXPECT_EQ(EvaluateNow(form.Browser, "document.title"), "");
}

struct KeyCase {
  guint Keyval;
  // Turned into a hardware key code for the event. It is needed where the character says nothing
  // about the code: "&" has to give '7' and a Cyrillic letter the Latin letter on the same key.
  KeySym Physical;  // the key that carries it
  int Code;
};

TEST(MessageFilter, KeysGetTheCodesTheFormsTest) {
  const KeyCase cases[] = {
      {GDK_KEY_n, XK_n, 'N'},
      {GDK_KEY_N, XK_n, 'N'},
      {GDK_KEY_7, XK_7, '7'},
      {GDK_KEY_ampersand, XK_7, '7'},    // a shifted digit is its digit key
      {GDK_KEY_Cyrillic_te, XK_n, 'N'},  // another layout: the key's Latin letter
      {GDK_KEY_F5, XK_F5, VK_F5},
      {GDK_KEY_F9, XK_F9, VK_F9},
      {GDK_KEY_F12, XK_F12, 0x7B},
      {GDK_KEY_Return, XK_Return, VK_RETURN},
      {GDK_KEY_KP_Enter, XK_KP_Enter, VK_RETURN},
      {GDK_KEY_Escape, XK_Escape, VK_ESCAPE},
      {GDK_KEY_BackSpace, XK_BackSpace, VK_BACK},
      {GDK_KEY_Left, XK_Left, VK_LEFT},
      {GDK_KEY_Right, XK_Right, VK_RIGHT},
      {GDK_KEY_Control_L, XK_Control_L, VK_CONTROL},
      {GDK_KEY_Control_R, XK_Control_R, VK_CONTROL},
  };
  for (const KeyCase& c : cases) {
    // The events are built by hand, so no window, focus or keyboard layout for Cyrillic is needed;
    // only the server's key map is consulted, to find the key code.
    GdkEvent* press = gdk_event_new(GDK_KEY_PRESS);
    press->key.keyval = c.Keyval;
    press->key.hardware_keycode = XKeysymToKeycode(XDisplay(), c.Physical);
    const auto down = TranslateEvent(press);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->message, WM_KEYDOWN);
    EXPECT_EQ(down->wParam, static_cast<std::uintptr_t>(c.Code)) << gdk_keyval_name(c.Keyval);
    EXPECT_EQ(down->lParam & kKeyTransitionBit, 0);
    // The same event is turned into a release and translated again, so press and release are shown
    // to carry the same code and to differ in message and transition bit.
    press->key.type = GDK_KEY_RELEASE;
    press->type = GDK_KEY_RELEASE;
    const auto up = TranslateEvent(press);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->message, WM_KEYUP);
    EXPECT_EQ(up->wParam, static_cast<std::uintptr_t>(c.Code));
    EXPECT_EQ(up->lParam & kKeyTransitionBit, kKeyTransitionBit);
    gdk_event_free(press);
  }
}

TEST(MessageFilter, RightPressesAndDoubleClicksCarryTheScreenPoint) {
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  press->button.button = GDK_BUTTON_SECONDARY;
  press->button.x_root = 300;
  press->button.y_root = 200;
  auto msg = TranslateEvent(press);
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->message, WM_RBUTTONDOWN);
  EXPECT_EQ(msg->lParam, (200 << 16) | 300);
  // A monitor left of and above the primary one.
  press->button.x_root = -300.5;
  press->button.y_root = -20;
  msg = TranslateEvent(press);
  ASSERT_TRUE(msg.has_value());
  // Each half holds the low 16 bits of its coordinate: -20 becomes 0xFFEC, and -300.5 is cut
  // towards zero to -300, which is 0xFED4. The wide type is needed because 0xFFEC shifted by 16
  // does not fit a positive 32-bit int.
  EXPECT_EQ(msg->lParam, std::intptr_t{0xFFEC} << 16 | 0xFED4);
  press->type = GDK_2BUTTON_PRESS;
  msg = TranslateEvent(press);
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->message, WM_RBUTTONDBLCLK);
  // The toolkit's triple press is a third press, which the page would otherwise take.
  press->button.x_root = 300;
  press->button.y_root = 200;
  press->type = GDK_3BUTTON_PRESS;
  msg = TranslateEvent(press);
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(msg->message, WM_RBUTTONDOWN);
  EXPECT_EQ(msg->lParam, (200 << 16) | 300);
  press->button.button = GDK_BUTTON_MIDDLE;
  // Only the secondary button is translated; a middle press gives no message at all.
  EXPECT_FALSE(TranslateEvent(press).has_value());
  gdk_event_free(press);
}

TEST_F(Backend, TheErrorDisplayIsAModalDialogWithTheMessage) {
  struct Seen {
    std::string Text;
    bool Modal = false;
    bool Answered = false;
  } seen;
  // The dialog runs its own loop; this answers it from inside.
  const guint watch = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        // Polls every 20 ms until a message dialog is on screen, since the dialog does not exist
        // yet when the timer is set.
        auto* seen = static_cast<Seen*>(data);
        GList* list = gtk_window_list_toplevels();
        for (GList* l = list; l && !seen->Answered; l = l->next) {
          if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            continue;
          // The property comes back as a newly allocated string, so it is copied into the record
          // and freed.
          gchar* text = nullptr;
          g_object_get(l->data, "text", &text, nullptr);
          seen->Text = text ? text : "";
          g_free(text);
          seen->Modal = gtk_window_get_modal(GTK_WINDOW(l->data));
          // Set before the response is sent, because the response may end the dialog's loop and
          // let the test go on. It also stops the walk over the window list.
          seen->Answered = true;
          gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
        }
        g_list_free(list);
        return seen->Answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      &seen);
  g_toolkit->ShowException("Something failed");
  // If no dialog came, the timer is still running and points at a local that is about to vanish,
  // so it is taken out. After an answer it has already removed itself, and its number must not be
  // used again.
  if (!seen.Answered)
    g_source_remove(watch);
  EXPECT_TRUE(seen.Answered);
  EXPECT_EQ(seen.Text, "Something failed");
  EXPECT_TRUE(seen.Modal);
}

// --- Forms and controls -------------------------------------------------------------------------

class ShapedForm : public TForm {
 public:
  // Sets up a see-through form of 1134 by 691. The picture is only 1115 wide, which leaves a strip
  // of 19 pixels on the right with nothing but the form's blue, the colour that must not show on
  // the screen.
  explicit ShapedForm(TApplication& app) : TForm(app, "Form1") {
    SetColor(clBlue);
    TransparentColor = true;
    SetBounds(100, 100, 1134, 691);
    Background.SetBounds(0, 0, 1115, 691);
    Background.SetPicture(artwork::kEnterBackground);
    Panel.SetBounds(370, 195, 675, 360);
    Panel.SetColor(0x00FF00);
    // Starts 2 pixels above and left of the panel and is larger than it, so it covers the panel
    // completely. Red at the panel's very corner shows that the child is clipped and not shifted.
    Inner.SetBounds(-2, -2, 681, 366);
    Inner.SetColor(0xFF0000);
    // Lies wholly within the strip right of the picture (1118 to 1127), so only this control can
    // make anything visible there.
    Hidden.SetBounds(1118, 600, 10, 10);
    Hidden.Hide();
    Realize();
  }
  // Takes screen coordinates and calls the whole form its caption, so that a press anywhere on it
  // starts a drag. The counter tells the test whether a press reached the form at all.
  int HitTest(int x, int y) override {
    ++HitTests;
    return (x >= Left() && y >= Top() && x < Left() + Width() && y < Top() + Height()) ? HTCAPTION
                                                                                       : HTNOWHERE;
  }
  TImage Background{this, "Image1"};
  TPanel Panel{this, "Panel1"};
  TPanel Inner{&Panel, "Inner"};
  TPanel Hidden{this, "Hidden"};
  int HitTests = 0;
};

struct Rgb {
  int R, G, B;
};

// Reads from the root window, so the result is what the screen really shows at that point, with
// other windows and the desktop included.
Rgb ScreenPixel(int x, int y) {
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  const guchar* p = gdk_pixbuf_read_pixels(shot);
  Rgb rgb{p[0], p[1], p[2]};
  g_object_unref(shot);
  return rgb;
}

bool IsBlue(Rgb c) {
  return c.R == 0 && c.G == 0 && c.B == 255;
}

TEST_F(Backend, ASeeThroughFormShowsOnlyItsPicturesOpaquePixelsAndItsControls) {
  ShapedForm form(*g_application);
  form.Show();
  GtkWidget* window = reinterpret_cast<GtkWidget*>(form.Handle());
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }));
  // The panel clips its child, which starts above and left of it.
  ASSERT_TRUE(RunUntil([&] {
    const Rgb inner = ScreenPixel(form.Left() + 370, form.Top() + 195);
    return inner.R == 255 && inner.G == 0 && inner.B == 0;
  }));
  GdkPixbuf* picture =
      gdk_pixbuf_new_from_resource(artwork::kEnterBackground.Resource.c_str(), nullptr);
  ASSERT_TRUE(picture);
  // A transparent and an opaque pixel of the picture, outside the panel.
  int tx = -1, ty = -1, ox = -1, oy = -1;
  const guchar* px = gdk_pixbuf_read_pixels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  // Looks at every seventh pixel until it has one of each kind. Staying below x = 360 keeps both
  // points clear of the panel, which begins at 370.
  for (int y = 0; y < 691 && (tx < 0 || ox < 0); y += 7) {
    for (int x = 0; x < 360; x += 7) {
      // The picture has four bytes per pixel and the fourth is the alpha value. Rows are found
      // through the stride, as they may be padded.
      const int alpha = px[y * stride + x * 4 + 3];
      if (alpha == 0 && tx < 0)
        tx = x, ty = y;
      if (alpha == 255 && ox < 0)
        ox = x, oy = y;
    }
  }
  g_object_unref(picture);
  // Without one pixel of each kind the checks below would prove nothing, so the test ends here.
  ASSERT_GE(tx, 0);
  ASSERT_GE(ox, 0);
  EXPECT_FALSE(IsBlue(ScreenPixel(form.Left() + tx, form.Top() + ty)));
  EXPECT_FALSE(IsBlue(ScreenPixel(form.Left() + 1125, form.Top() + 300)));  // right of the picture
  EXPECT_FALSE(IsBlue(ScreenPixel(form.Left() + ox, form.Top() + oy)));

  // A hidden control leaves no hole; shown, it does.
  form.Hidden.SetColor(0x00FF00);
  // The point 1120,605 is inside the hidden panel's rectangle. It must not be green while the
  // panel is hidden, and it turns green once the panel is shown.
  EXPECT_FALSE(ScreenPixel(form.Left() + 1120, form.Top() + 605).G == 255);
  form.Hidden.Show();
  EXPECT_TRUE(RunUntil([&] { return ScreenPixel(form.Left() + 1120, form.Top() + 605).G == 255; }));

  // A press on a see-through pixel does not reach the window; one on the picture drags it.
  const int hits = form.HitTests;
  // A point in the strip right of the picture. The press has to go through to whatever lies
  // behind, so the form's hit counter stays as it was.
  PointerTo(form.Left() + 1125, form.Top() + 300);
  Button(1, true);
  Button(1, false);
  Settle(200);
  EXPECT_EQ(form.HitTests, hits);
  // Kept from before the drag: Left() and Top() change as the window follows the pointer, and
  // targets worked out from them would run away.
  const int left = form.Left();
  const int top = form.Top();
  PointerTo(form.Left() + ox, form.Top() + oy);
  Button(1, true);
  // The drag has to have begun at the press point before the pointer moves on, or the first steps
  // would be missing from the distance.
  ASSERT_TRUE(RunUntil([&] { return form.HitTests > hits; }));
  // Ten steps of 5 and 3 pixels move the pointer by 50 and 30 in all, and the window has to end up
  // moved by exactly that much.
  for (int step = 1; step <= 10; ++step)
    PointerTo(left + ox + step * 5, top + oy + step * 3);
  Button(1, false);
  EXPECT_TRUE(RunUntil([&] { return form.Left() == left + 50 && form.Top() == top + 30; }))
      << form.Left() << "," << form.Top();
}

TEST_F(Backend, ABlankPageOnTheScreenIsPaintedBeforeTheNextPageStarts) {
  server.Page("/login", "<html><body style='background: #00ff00'>login</body></html>", 1500);
  BrowserForm form(*g_application);
  form.Show();
  form.NavigateComplete = [&](const std::string& url) {
    if (url == "about:blank")
      form.Browser.ExecScript("document.body.style.backgroundColor = '#0e0905'");
  };
  form.Browser.Navigate("about:blank");
  form.Browser.Navigate(server.Url("/login"));
  ASSERT_TRUE(RunUntil([&] { return !server.Requests("/login").empty(); }));
  // The login page is on its way (it answers late): what shows is the dark blank page.
  EXPECT_TRUE(RunUntil([&] {
    // The colour #0e0905 that the hook gave to the blank page, read back from the screen: red 14,
    // green 9, blue 5.
    const Rgb c = ScreenPixel(form.Left() + 300, form.Top() + 300);
    return c.R == 0x0e && c.G == 0x09 && c.B == 0x05;
  }));
  // Shows that the dark colour was seen while the login page was still outstanding, and not after
  // it had come and gone.
  EXPECT_FALSE(form.Logged("committed " + server.Url("/login")));
  EXPECT_TRUE(RunUntil([&] { return ScreenPixel(form.Left() + 300, form.Top() + 300).G == 255; }));
}

// A control that notes down each mouse event it receives as a line of text, so that a test can
// compare a whole sequence at once. Buttons appear by their number, 0 for left and 1 for right,
// and positions are relative to the control.
class RecordingButton : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  // Draws the same picture each time. Any other picture seen on the button must therefore have
  // come from Draw.
  void Paint() override {
    ++Paints;
    Canvas()->DrawBitmap(artwork::kEnterCloseNormal);
  }
  void MouseEnter() override { Events.push_back("enter"); }
  void MouseLeave() override { Events.push_back("leave"); }
  void MouseDown(TMouseButton b, int x, int y) override {
    Events.push_back("down " + std::to_string(static_cast<int>(b)) + " " + std::to_string(x) + "," +
                     std::to_string(y));
  }
  void MouseUp(TMouseButton b, int x, int y) override {
    Events.push_back("up " + std::to_string(static_cast<int>(b)) + " " + std::to_string(x) + "," +
                     std::to_string(y));
  }
  void Click() override { Events.push_back("click"); }
  // Draws without going through Paint, so the paint counter does not move.
  void Draw(const TBitmap& b) { Canvas()->DrawBitmap(b); }
  int Paints = 0;
  std::vector<std::string> Events;
};

// A form at 300,300 with a button inside a green panel and a picture placed directly on the form.
// The button's top left corner is at 400,400 on the screen, which the tests use as a fixed number.
class ButtonForm : public TForm {
 public:
  explicit ButtonForm(TApplication& app) : TForm(app, "Form2") {
    SetBounds(300, 300, 400, 300);
    SetColor(0x202020);
    Holder.SetBounds(100, 100, 36, 36);
    Holder.SetColor(0x00FF00);
    Button.SetBounds(0, 0, 36, 36);
    Picture.SetBounds(200, 100, 50, 50);
    Picture.SetPicture(artwork::kEnterCloseDown);
    Picture.OnMouseDown = [this](TControl*, TMouseButton, int x, int y) {
      PictureDowns.push_back(std::to_string(x) + "," + std::to_string(y));
    };
    Picture.OnClick = [this](TControl*) { PictureDowns.push_back("click"); };
    Realize();
  }
  TPanel Holder{this, "Holder"};
  RecordingButton Button{&Holder, "Button"};
  TImage Picture{this, "Picture"};
  std::vector<std::string> PictureDowns;
};

TEST_F(Backend, ASkinnedButtonKeepsThePressItBeganUntilTheRelease) {
  ButtonForm form(*g_application);
  form.Show();
  ASSERT_TRUE(RunUntil([&] { return form.Button.Paints > 0; }));
  auto& events = form.Button.Events;
  ASSERT_TRUE(events.empty());
  const int bx = 300 + 100;
  const int by = 300 + 100;
  PointerTo(bx + 5, by + 6);
  ASSERT_TRUE(RunUntil([&] { return events.size() == 1; }));
  Button(1, true);
  ASSERT_TRUE(RunUntil([&] { return events.size() == 2; }));
  // With the button still held, the pointer goes 60 pixels to the right, past the 36-pixel
  // control. The control is told that the pointer left but keeps the press.
  PointerTo(bx + 60, by + 6);
  ASSERT_TRUE(RunUntil([&] { return events.size() == 3; }));
  Button(1, false);
  ASSERT_TRUE(RunUntil([&] { return events.size() == 4; }));
  Settle(200);
  // The release is reported at 60,6, outside the control, and no click follows, since the button
  // did not go up over it.
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "down 0 5,6", "leave", "up 0 60,6"}));

  events.clear();
  // The control covers 0 to 35 in both directions, so 36,36 must not enter it and 35,35 must.
  PointerTo(bx + 36, by + 36);  // just outside
  PointerTo(bx + 35, by + 35);
  Button(3, true);
  Button(3, false);
  PointerTo(bx + 100, by + 35);
  ASSERT_TRUE(RunUntil([&] { return events.size() == 4; }));
  Settle(100);
  // The right button gives a press and a release but no click.
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "down 1 35,35", "up 1 35,35", "leave"}));

  // A picture without a window of its own hands its presses to its handlers through the form.
  PointerTo(300 + 210, 300 + 120);
  Button(1, true);
  Button(1, false);
  ASSERT_TRUE(RunUntil([&] { return form.PictureDowns.size() == 2; }));
  // The pointer is at 210,120 in the form and the picture begins at 200,100, so the handler gets
  // 10,20.
  EXPECT_EQ(form.PictureDowns, (std::vector<std::string>{"10,20", "click"}));
}

// A picture on a bar, both with handlers for a press, and a log of each size the form reports. The
// bar's lines begin with "bar", so the log shows which of the two took a press.
class ClickForm : public TForm {
 public:
  explicit ClickForm(TApplication& app) : TForm(app, "Form2") {
    SetBounds(200, 200, 300, 200);
    Bar.SetBounds(0, 0, 300, 30);
    Picture.SetBounds(10, 0, 100, 30);
    Picture.SetPicture(artwork::kGameTitleBar);
    Picture.Stretch = true;
    Picture.OnMouseDown = [this](TControl*, TMouseButton, int x, int y) {
      Events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    Picture.OnDblClick = [this](TControl*) { Events.push_back("double"); };
    Picture.OnClick = [this](TControl*) { Events.push_back("click"); };
    Bar.OnMouseDown = [this](TControl*, TMouseButton, int x, int y) {
      Events.push_back("bar " + std::to_string(x) + "," + std::to_string(y));
    };
    OnResize = [this](TForm*) {
      Sizes.push_back(std::to_string(Width()) + "x" + std::to_string(Height()));
    };
    Realize();
  }
  TPanel Bar{this, "Panel1"};
  TImage Picture{&Bar, "Image3"};
  std::vector<std::string> Events;
  std::vector<std::string> Sizes;
};

TEST_F(Backend, ADoubleClickStandsInPlaceOfItsSecondPress) {
  ClickForm form(*g_application);
  form.Show();
  ASSERT_TRUE(
      RunUntil([&] { return gtk_widget_get_mapped(reinterpret_cast<GtkWidget*>(form.Handle())); }));
  PointerTo(200 + 15, 200 + 7);
  Button(1, true);
  Button(1, false);
  Button(1, true);
  Button(1, false);
  // Waits for at least four lines and then lets the loop run on, so that a surplus click would
  // show up in the comparison.
  ASSERT_TRUE(RunUntil([&] { return form.Events.size() >= 4; }));
  Settle(200);
  // The first press gives down and click. The second gives the double click followed by its own
  // down, and its release does not click again.
  EXPECT_EQ(form.Events, (std::vector<std::string>{"down 5,7", "click", "double", "down 5,7"}));
  // Off the picture, the panel takes the press itself.
  form.Events.clear();
  // At 150,20 in the form: right of the picture, which ends at 110, and still on the bar, which is
  // 30 high.
  PointerTo(200 + 150, 200 + 20);
  Button(1, true);
  Button(1, false);
  ASSERT_TRUE(RunUntil([&] { return !form.Events.empty(); }));
  EXPECT_EQ(form.Events, (std::vector<std::string>{"bar 150,20"}));
}

// The order of the members is the point here, since they are built in the order they are declared:
// Edit1, Button1, Edit2. By place on the form the button, at 58, would come before the first edit
// box at 60.
class TabForm : public TForm {
 public:
  explicit TabForm(TApplication& app) : TForm(app, "Form1") {
    SetBounds(100, 100, 400, 200);
    Address.SetBounds(10, 60, 150, 24);
    Go.SetBounds(200, 58, 80, 26);
    Go.SetCaption("GO");
    // Below both: the first by place after the edit box.
    Other.SetBounds(10, 120, 150, 24);
    Realize();
  }
  TEdit Address{this, "Edit1"};
  TButton Go{this, "Button1"};
  TEdit Other{this, "Edit2"};
};

TEST_F(Backend, TabFollowsTheOrderOfTheFormNotThePlaceOfTheControls) {
  TabForm form(*g_application);
  form.Show();
  auto* window = reinterpret_cast<GtkWidget*>(form.Handle());
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }));
  auto* address = reinterpret_cast<GtkWidget*>(form.Address.Handle());
  auto* go = reinterpret_cast<GtkWidget*>(form.Go.Handle());
  // The focus within the window; the window itself need not be active under a bare X server.
  auto focused = [&] { return gtk_window_get_focus(GTK_WINDOW(window)); };
  gtk_widget_grab_focus(address);
  ASSERT_EQ(focused(), address);
  // The button sits higher than the edit box but comes after it in the form.
  gtk_widget_child_focus(window, GTK_DIR_TAB_FORWARD);
  EXPECT_EQ(focused(), go);
}

TEST_F(Backend, AWindowMovedAndSizedByTheProgramReportsNoOlderBounds) {
  ClickForm form(*g_application);
  form.Show();
  GtkWidget* window = reinterpret_cast<GtkWidget*>(form.Handle());
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }));
  // Asks the real window for its place and size. The form's own Left() and Width() change with the
  // setters and would not show that the window has followed.
  const auto at = [&](int left, int top, int width, int height) {
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
    return x == left && y == top && gdk_window_get_width(gtk_widget_get_window(window)) == width &&
           gdk_window_get_height(gtk_widget_get_window(window)) == height;
  };
  ASSERT_TRUE(RunUntil([&] { return at(200, 200, 300, 200); }));
  // Drops the sizes reported while the form was being shown, so that only the changes below are
  // compared.
  form.Sizes.clear();
  // As the game window fills the work area: one side at a time.
  form.SetWidth(1920);
  form.SetHeight(1080);
  form.SetLeft(0);
  form.SetTop(0);
  ASSERT_TRUE(RunUntil([&] { return at(0, 0, 1920, 1080); }));
  form.SetWidth(1536);
  form.SetHeight(864);
  form.SetLeft(192);
  form.SetTop(108);
  ASSERT_TRUE(RunUntil([&] { return at(192, 108, 1536, 864); }));
  // Late notices from the X server about earlier sizes may still be on their way. One taken at
  // face value would add a line to the list or set the form back to old bounds.
  Settle(700);
  // One line for each call that changes the width or the height, with the other side still at its
  // former value. Moving the form adds none.
  EXPECT_EQ(form.Sizes,
            (std::vector<std::string>{"1920x200", "1920x1080", "1536x1080", "1536x864"}));
  EXPECT_EQ(form.BoundsRect(), (TRect{192, 108, 1536, 864}));
}

// Compares a piece of the screen with a picture from the resources. The picture may be partly
// transparent, so it is first laid over the green of the panel that holds the button.
bool ShowsPicture(int left, int top, const TBitmap& bitmap) {
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), left, top,
                                               bitmap.Width, bitmap.Height);
  GdkPixbuf* picture = gdk_pixbuf_new_from_resource(bitmap.Resource.c_str(), nullptr);
  // The picture over the panel's green, as it is drawn.
  GdkPixbuf* expected = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, bitmap.Width, bitmap.Height);
  // The colour is written as red, green, blue and alpha, so this is opaque green.
  gdk_pixbuf_fill(expected, 0x00FF00FF);
  gdk_pixbuf_composite(picture, expected, 0, 0, bitmap.Width, bitmap.Height, 0, 0, 1, 1,
                       GDK_INTERP_NEAREST, 255);
  long diff = 0;
  // The two images may differ in channels per pixel and in row length, so each is stepped through
  // with its own figures. Only red, green and blue are compared.
  const int shot_channels = gdk_pixbuf_get_n_channels(shot);
  const int expected_channels = gdk_pixbuf_get_n_channels(expected);
  for (int y = 0; y < bitmap.Height; ++y) {
    const guchar* a = gdk_pixbuf_read_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot);
    const guchar* b = gdk_pixbuf_read_pixels(expected) + y * gdk_pixbuf_get_rowstride(expected);
    for (int x = 0; x < bitmap.Width; ++x) {
      for (int c = 0; c < 3; ++c)
        diff += std::abs(a[x * shot_channels + c] - b[x * expected_channels + c]);
    }
  }
  g_object_unref(shot);
  g_object_unref(picture);
  g_object_unref(expected);
  // Allows an average difference below 2 per colour value, to absorb rounding in the blending. For
  // a 36 by 36 picture the sum has to stay under 36 * 36 * 3 * 2 = 7776.
  return diff < bitmap.Width * bitmap.Height * 3 * 2;
}

TEST_F(Backend, APanelTellsWhenItsWindowHasBeenPainted) {
  ButtonForm form(*g_application);
  int painted = 0;
  form.Holder.OnPaint = [&](TControl* sender) {
    EXPECT_EQ(sender, &form.Holder);
    ++painted;
  };
  form.Show();
  ASSERT_TRUE(RunUntil([&] { return painted > 0; }));
  // Lets the paints that come with showing the form run out first; otherwise one of them could
  // pass for the answer to Refresh.
  Settle(100);
  const int before = painted;
  form.Holder.Refresh();
  EXPECT_TRUE(RunUntil([&] { return painted > before; }));
}

TEST_F(Backend, DrawingOutsideAPaintShowsThePictureAtOnceWithoutPainting) {
  ButtonForm form(*g_application);
  form.Show();
  ASSERT_TRUE(RunUntil([&] { return ShowsPicture(400, 400, artwork::kEnterCloseNormal); }));
  const int paints = form.Button.Paints;
  form.Button.Draw(artwork::kEnterCloseOver);
  ASSERT_TRUE(RunUntil([&] { return ShowsPicture(400, 400, artwork::kEnterCloseOver); }));
  // The counter is unchanged although the new picture is on screen, so it was drawn directly and
  // not by way of Paint.
  EXPECT_EQ(form.Button.Paints, paints);
  // A picture drawn outside a paint lasts only until the next one: Paint draws the normal picture
  // again and covers it.
  form.Button.Invalidate();
  ASSERT_TRUE(RunUntil([&] { return form.Button.Paints > paints; }));
  EXPECT_TRUE(RunUntil([&] { return ShowsPicture(400, 400, artwork::kEnterCloseNormal); }));
  form.Button.Draw(TBitmap{});
  Settle(100);
  EXPECT_TRUE(ShowsPicture(400, 400, artwork::kEnterCloseNormal))
      << "an empty picture draws nothing";
}

class MenuForm : public TForm {
 public:
  explicit MenuForm(TApplication& app) : TForm(app, "Form2") {
    SetBounds(100, 100, 200, 200);
    Opener.SetBounds(0, 0, 50, 50);
    Opener.SetPicture(artwork::kEnterCloseDown);
    // The menu opens at a fixed screen point, far from the form and from the pointer, so the test
    // can tell that these coordinates are used and not the pointer's.
    Opener.OnClick = [this](TControl*) { Menu.Popup(500, 500); };
    Menu.Add(Refresh);
    Menu.Add(Hidden);
    Menu.Add(Exit);
    Refresh.OnClick = [this](TMenuItem* item) { Clicked.push_back(item->Name); };
    Exit.OnClick = [this](TMenuItem* item) { Clicked.push_back(item->Name); };
    Realize();
  }
  // The menu is not a child control of the form, unlike the picture, so its native side has to be
  // created here.
  void CreateComponentPeers(Toolkit& toolkit) override { Menu.CreatePeers(toolkit); }
  TImage Opener{this, "Opener"};
  TPopupMenu Menu{"PopupMenu1"};
  TMenuItem Refresh{"N1", "刷新", "F5"};
  TMenuItem Hidden{"N4", "hidden", "", false};
  TMenuItem Exit{"N5", "退出"};
  std::vector<std::string> Clicked;
};

// The items of the menu on screen, by caption.
std::map<std::string, GtkWidget*> OpenMenuItems() {
  // Finds the menu through the window list, as a popup window whose child is a menu. Items are
  // keyed by caption, so two with the same caption would fall together. The map is empty while no
  // menu is open.
  std::map<std::string, GtkWidget*> items;
  GList* list = gtk_window_list_toplevels();
  for (GList* l = list; l; l = l->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
    if (!gtk_widget_get_mapped(GTK_WIDGET(l->data)) || !child || !GTK_IS_MENU(child))
      continue;
    GList* children = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* c = children; c; c = c->next) {
      items[gtk_menu_item_get_label(GTK_MENU_ITEM(c->data))] = GTK_WIDGET(c->data);
    }
    g_list_free(children);
  }
  g_list_free(list);
  return items;
}

TEST_F(Backend, APopupMenuOpensAtTheScreenPointAndReportsTheItemClicked) {
  MenuForm form(*g_application);
  form.Show();
  ASSERT_TRUE(
      RunUntil([&] { return gtk_widget_get_mapped(reinterpret_cast<GtkWidget*>(form.Handle())); }));
  PointerTo(110, 110);
  Button(1, true);
  Button(1, false);
  std::map<std::string, GtkWidget*> items;
  ASSERT_TRUE(RunUntil([&] {
    items = OpenMenuItems();
    // All three items have to be there, the hidden one too. The count is checked first because
    // looking up an absent caption in the map would add it with a null widget.
    return items.size() == 3 && gtk_widget_get_mapped(items["退出"]);
  }));
  EXPECT_FALSE(gtk_widget_get_visible(items["hidden"]));
  guint key = 0;
  GdkModifierType mods{};
  gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(items["刷新"]))), &key,
                            &mods);
  EXPECT_EQ(key, static_cast<guint>(GDK_KEY_F5));
  gint x = 0;
  gint y = 0;
  // Measured on the popup's own window; the two pixels of tolerance below leave room for a border.
  gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(items["刷新"])), &x, &y);
  EXPECT_NEAR(x, 500, 2);
  EXPECT_NEAR(y, 500, 2);
  GtkAllocation exit;
  gtk_widget_get_allocation(items["退出"], &exit);
  gdk_window_get_origin(gtk_widget_get_window(items["退出"]), &x, &y);
  // The item draws on a window it shares with others, and its allocation counts from that window's
  // corner. The middle is thus the window's origin plus the item's offset plus half its size.
  PointerTo(x + exit.x + exit.width / 2, y + exit.y + exit.height / 2);
  Button(1, true);
  Button(1, false);
  ASSERT_TRUE(RunUntil([&] { return !form.Clicked.empty(); }));
  EXPECT_EQ(form.Clicked, (std::vector<std::string>{"N5"}));
}

// --- Services -----------------------------------------------------------------------------------

TEST(Services, ShortcutsAreNeverWrittenOverOrThroughALink) {
  // The process number in the name keeps runs side by side apart. Anything left under that name is
  // removed first, because the checks need the shortcut to be absent at the start.
  const fs::path folder =
      fs::path(g_get_tmp_dir()) / ("tavrel-services-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  GtkServices services;
  const std::string path = (folder / "tavrel.desktop").string();
  EXPECT_FALSE(services.FileExists(path));
  // The program path has a space in it on purpose, as a player's folder may.
  EXPECT_TRUE(services.SaveShortcut({"Tavrel", "/opt/t a/tavrel", "desk"}, path));
  EXPECT_TRUE(services.FileExists(path));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The owner must be able to execute the file, which desktops commonly ask of a launcher before
  // they start it.
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  EXPECT_FALSE(services.SaveShortcut({"Other", "/x", ""}, path));
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The refused second call must have left the first shortcut's text in place.
  EXPECT_NE(text.find("Name=Tavrel\n"), std::string::npos);

  const std::string link = (folder / "link.desktop").string();
  const std::string target = (folder / "target").string();
  // The target does not exist. Saving through the link would create it, which is what the last
  // check looks for.
  fs::create_symlink(target, link);
  EXPECT_TRUE(services.FileExists(link)) << "a dangling link counts as a file";
  EXPECT_FALSE(services.SaveShortcut({"T", "/x", ""}, link));
  EXPECT_FALSE(fs::exists(target));
  fs::remove_all(folder);
}

TEST_F(Backend, ClearingTheBrowserCacheKeepsTheCookies) {
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/store"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/store")); }));
  // The script stores a cookie and a local storage entry; its last expression is the answer, so
  // "v" confirms that the entry was there before the cleaning. The max-age keeps the cookie valid
  // for an hour.
  EXPECT_EQ(EvaluateNow(form.Browser,
                        "document.cookie = 'kept=1; max-age=3600'; localStorage.setItem('k', 'v');"
                        "localStorage.getItem('k')"),
            "v");
  g_services->DeleteBrowserCache();
  // The removal runs in the engine's own time; each look is a new page.
  int looks = 0;
  ASSERT_TRUE(RunUntil([&] {
    // A new address for each look, so every try is a real request and a page that reads the
    // storage afresh.
    const std::string page = "/look" + std::to_string(++looks);
    form.Browser.Navigate(server.Url(page));
    if (!RunUntil([&] { return form.Logged("document " + server.Url(page)); }))
      return false;
    // getItem gives null once the entry is gone, and String makes that the word "null", which
    // differs from the stored "v".
    return EvaluateNow(form.Browser, "String(localStorage.getItem('k'))") == "null";
  }));
  // Read from what the server received on the last look, so the cookie was not only kept but still
  // sent.
  EXPECT_EQ(server.Requests("/look" + std::to_string(looks)).at(0).Cookie, "kept=1");
}

TEST(Services, FoldersComeFromTheUsersXdgSettings) {
  GtkServices services;
  EXPECT_EQ(services.SpecialFolderPath(TSpecialFolder::Programs),
            std::string(g_get_user_data_dir()) + "/applications");
  EXPECT_EQ(services.SpecialFolderPath(TSpecialFolder::Startup),
            std::string(g_get_user_config_dir()) + "/autostart");
  EXPECT_TRUE(services.SpecialFolderPath(TSpecialFolder::Desktop).has_value());
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
  // readlink does not end its result with a zero byte, so the string is built from the length it
  // returned.
  EXPECT_EQ(services.ProgramPath(), std::string(self, static_cast<std::size_t>(n)));
  const std::uint32_t a = services.GetTickCount();
  g_usleep(20000);
  const std::uint32_t b = services.GetTickCount();
  // Unsigned subtraction stays right when the counter wraps between the two readings: from
  // 0xFFFFFFF0 to 4 it still gives 20.
  EXPECT_GE(b - a, 20U);
  EXPECT_LT(b - a, 1000U);
  const TRect screen = services.ScreenRect();
  // The test needs a display of exactly 1920 by 1080 at the origin. With no panels reserving
  // space, the work area is the same rectangle.
  EXPECT_EQ(screen, (TRect{0, 0, 1920, 1080}));
  EXPECT_EQ(services.WorkArea(), screen);
}

}  // namespace
}  // namespace tavrel::gtk

// Prepares private folders, starts GTK, builds the one toolkit, services and application that all
// tests share, and runs the tests.
int main(int argc, char** argv) {
  // Everything the engine stores goes into a folder of the test's own.
  const std::string home =
      std::string(g_get_tmp_dir()) + "/tavrel-backend-" + std::to_string(getpid());
  // The folders have to be set before GTK starts, because GLib reads these variables once and
  // keeps the result. Set later, they would have no effect and the engine would write into the
  // user's own folders.
  g_setenv("XDG_DATA_HOME", (home + "/data").c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), TRUE);
  testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    // Without a display nothing can be tested, so the program ends with an error instead of
    // reporting an empty success.
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  // The application is given the toolkit and the services, so it is built last and, as a local,
  // destroyed first.
  tavrel::gtk::GtkToolkit toolkit;
  tavrel::gtk::GtkServices services;
  tavrel::TApplication application(toolkit, services);
  tavrel::gtk::g_toolkit = &toolkit;
  tavrel::gtk::g_services = &services;
  tavrel::gtk::g_application = &application;
  // The result is kept until the folders have been removed and is then the exit code, so a failed
  // test fails the run.
  const int result = RUN_ALL_TESTS();
  std::filesystem::remove_all(home);
  return result;
}
namespace tavrel::gtk {
namespace {

TEST_F(Backend, APageThatCannotLoadKeepsItsAddressAndCompletes) {
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/one"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/one")); }));
  // Leaves only the events of the failing load, so the whole sequence can be compared.
  form.Log.clear();
  const std::string refused = "http://127.0.0.1:39/refused";  // nothing listens there
  form.Browser.Navigate(refused);
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + refused); }));
  // A failed load is still announced, committed and completed under the address asked for. One
  // "download" comes before the commit and another after the document.
  EXPECT_EQ(form.Log,
            (std::vector<std::string>{"before " + refused, "download", "committed " + refused,
                                      "document " + refused, "download"}));
  EXPECT_EQ(form.Browser.LocationURL(), refused);
  EXPECT_FALSE(form.Browser.Busy());
}

// The error page shows the address as it stands, whatever markup its text spells.
TEST_F(Backend, TheErrorPageShowsTheAddressAsText) {
  BrowserForm form(*g_application);
  // The address contains character references as plain text. Put into the error page unescaped,
  // "&lt;b&gt;" would be read as "<b>", and neither the title nor the paragraph would equal the
  // address any more.
  const std::string refused = "http://127.0.0.1:39/refused?q=&lt;b&gt;&quot;&amp;";
  form.Browser.Navigate(refused);
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + refused); }));
  EXPECT_EQ(EvaluateNow(form.Browser, "document.title"), refused);
  EXPECT_EQ(EvaluateNow(form.Browser, "document.querySelector('p').textContent"), refused);
}

TEST_F(Backend, StopEndsALoadWithItsDownloadCompletionOnly) {
  server.Page("/slow", "<html>slow</html>", 1000);
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/slow"));
  // The load is stopped only after the server has the request, so it is truly under way and merely
  // waits for its answer.
  ASSERT_TRUE(RunUntil([&] { return !server.Requests("/slow").empty(); }));
  form.Browser.Stop();
  ASSERT_TRUE(RunUntil([&] { return form.Logged("download"); }));
  // Longer than the one second the server holds the page back, so the late answer has had its
  // chance to add something to the log.
  Settle(1500);
  EXPECT_EQ(form.Log, (std::vector<std::string>{"before " + server.Url("/slow"), "download"}));
  EXPECT_FALSE(form.Browser.Busy());
}

// A page left for a blank one runs nothing more: its timers and requests end with it, however
// soon after asking for the blank page the browser is stopped.
TEST_F(Backend, ABlankPageAskedForBeforeAStopReplacesThePage) {
  // The page calls the server every 50 ms, and "no-store" keeps the cache from answering, so the
  // request log shows whether its script is still alive.
  server.Page("/pinging",
              "<html><body><script>setInterval(() => fetch('/ping', {cache: 'no-store'}), 50);"
              "</script></body></html>");
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/pinging"));
  // Two pings prove that the timer repeats before the page is left.
  ASSERT_TRUE(RunUntil([&] { return server.Requests("/ping").size() >= 2; }));
  form.Browser.Navigate("about:blank");
  form.Browser.Stop();
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document about:blank"); }));
  EXPECT_EQ(form.Browser.LocationURL(), "about:blank");
  const auto pings = server.Requests("/ping").size();
  // Half a second would bring about ten more pings if the old page were still running.
  Settle(500);
  EXPECT_EQ(server.Requests("/ping").size(), pings);
  EXPECT_FALSE(form.Browser.Busy());
}

TEST_F(Backend, ALaunchLinkLeftToTheBrowserCompletesUnderItsOwnAddress) {
  // Nobody cancels the launch here, unlike in HandOff, so the browser has to deal with an address
  // it cannot load.
  const std::string launch = "client://loadgame|" + server.Url("/game");
  server.Page("/login", "<html><body><a id=a href='" + launch + "'>go</a></body></html>");
  BrowserForm form(*g_application);
  form.Browser.Navigate(server.Url("/login"));
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + server.Url("/login")); }));
  form.Log.clear();
  form.Browser.ExecScript("document.getElementById('a').click()");
  ASSERT_TRUE(RunUntil([&] { return form.Logged("document " + launch); }));
  // The same sequence as for a page that cannot be reached, under the launch address itself and
  // not the game address inside it.
  EXPECT_EQ(form.Log,
            (std::vector<std::string>{"before " + launch, "download", "committed " + launch,
                                      "document " + launch, "download"}));
  EXPECT_EQ(form.Browser.LocationURL(), launch);
  EXPECT_TRUE(server.Requests("/game").empty());
}

// --- Cache-cleaning dialog ----------------------------------------------------------------------

// The centre of a widget on the screen.
std::pair<int, int> ScreenCentre(GtkWidget* widget) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  int x = 0;
  int y = 0;
  // The middle is first worked out relative to the top-level window and then moved by that
  // window's place on the screen, so it holds for nested widgets too.
  gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), allocation.width / 2,
                                   allocation.height / 2, &x, &y);
  int left = 0;
  int top = 0;
  gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(widget)), &left, &top);
  return {left + x, top + y};
}

void ClickAt(std::pair<int, int> point) {
  PointerTo(point.first, point.second);
  // Lets the window see the pointer arrive before the button goes down.
  Settle(50);
  Button(1, true);
  Button(1, false);
}

// No command of the program shows the dialog; shown here, it is driven as a player would.
TEST_F(Backend, TheCacheDialogShowsItsFrameAndCleansOnlyForYes) {
  TForm2 game(*g_application);
  // The global has to point at a living form for the length of the test. It is set back to null at
  // the end, before that form is destroyed.
  Form2 = &game;
  TForm3 dialog(*g_application);
  auto* window = GTK_WINDOW(ToWidget(dialog.Handle()));
  // Creating the dialog does not show it.
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));
  EXPECT_TRUE(gtk_window_get_decorated(window));
  EXPECT_FALSE(gtk_window_get_resizable(window));
  EXPECT_STREQ(gtk_window_get_title(window), "清理缓存");

  dialog.Show();
  GtkWidget* edit = ToWidget(dialog.Edit1.Handle());
  GtkWidget* button = ToWidget(dialog.Button1.Handle());
  GtkWidget* check = ToWidget(dialog.CheckBox1.Handle());
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(edit); })) << "the dialog does not show";
  // No window manager runs here: the test gives the shown dialog the keyboard, as one would,
  // once the server has it on the screen.
  ASSERT_TRUE(RunUntil([&] {
    GdkDisplay* display = gdk_display_get_default();
    // The X server refuses the focus to a window that is not yet viewable. The trap swallows that
    // error, which would otherwise end the program, and the condition simply tries again on the
    // next round.
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(XDisplay(), GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window))),
                   RevertToParent, CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(display);
    return gtk_window_is_active(window);
  })) << "the dialog does not take the keyboard";
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  EXPECT_EQ(width, 330);
  EXPECT_EQ(height, 337);
  // The starting state: the button is disabled until the right word is typed, the first box is
  // unchecked and the second is checked.
  EXPECT_FALSE(gtk_widget_get_sensitive(button));
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)));
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(ToWidget(dialog.CheckBox2.Handle()))));

  ClickAt(ScreenCentre(edit));
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_has_focus(edit); }))
      << "the field takes no focus; clicked at " << ScreenCentre(edit).first << ","
      << ScreenCentre(edit).second;
  // The capital needs Shift held around its key, while the e is typed without it.
  for (const KeySym key : {XK_Y, XK_e}) {
    if (key == XK_Y)
      Key(XK_Shift_L, true);
    Key(key, true);
    Key(key, false);
    if (key == XK_Y)
      Key(XK_Shift_L, false);
  }
  ASSERT_TRUE(RunUntil([&] { return dialog.Edit1.Text() == "Ye"; })) << dialog.Edit1.Text();
  // "Ye" is not enough; the button comes alive only with the third letter.
  EXPECT_FALSE(gtk_widget_get_sensitive(button));
  // XK_S only names the key. With Shift up it types a small s, so the field reads "Yes".
  Key(XK_S, true);
  Key(XK_S, false);
  EXPECT_TRUE(RunUntil([&] { return gtk_widget_get_sensitive(button); }))
      << "the button stays disabled for " << dialog.Edit1.Text();

  // With the browser's box unchecked nothing is removed and nothing is listed.
  ClickAt(ScreenCentre(button));
  Settle(300);
  EXPECT_TRUE(dialog.ListBox1.Items().empty());

  ClickAt({ScreenCentre(check).first - 130, ScreenCentre(check).second});
  ASSERT_TRUE(RunUntil([&] { return dialog.CheckBox1.Checked(); })) << "the box does not check";
  ClickAt(ScreenCentre(button));
  ASSERT_TRUE(RunUntil([&] { return dialog.ListBox1.Items().size() == 1; }))
      << "no line after the cleaning";
  EXPECT_EQ(dialog.ListBox1.Items().front(), "浏览器缓存清理成功！");
  // Looks at the list widget itself: the line has to be a row with a label on the screen side, not
  // just an entry in the control's own list.
  GList* rows = gtk_container_get_children(GTK_CONTAINER(ToWidget(dialog.ListBox1.Handle())));
  ASSERT_EQ(g_list_length(rows), 1u) << "the list shows no line";
  GtkWidget* line = gtk_bin_get_child(GTK_BIN(rows->data));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(line)), "浏览器缓存清理成功！");
  g_list_free(rows);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window))) << "the dialog closed itself";
  EXPECT_EQ(dialog.Edit1.Text(), "Yes");
  dialog.Hide();
  Form2 = nullptr;
}

}  // namespace
}  // namespace tavrel::gtk
