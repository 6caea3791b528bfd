/*
 * Drives the toolkit under test against a live X server and gathers what comes back. Pointer,
 * button and key events are sent through XTest and merely flushed, so their effects show after the
 * message loop has run. RunUntil is that step: it runs the loop while a timer polls a condition,
 * and Settle and EvaluateNow wait through it. The page server answers the browser locally and lets
 * its requests be read afterwards, while the forms and the button write their callbacks into lists
 * of strings, so that tests can compare what happened and in which order.
 */
#include "harness/Backend.h"

#include <utility>

#include "core/Artwork.h"

namespace tavrel::gtk {

// These start as null. The toolkit and the application must be set before RunUntil has to wait, as
// it runs and quits the loop through them.
GtkToolkit* g_toolkit = nullptr;
GtkServices* g_services = nullptr;
TApplication* g_application = nullptr;

// A condition that already holds returns at once, without handling any event. Otherwise it is
// tried about every 5 ms from inside the loop, and the result tells whether it was met in time.
bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
  if (done())
    return true;
  // The timer works on this stack object, so it must not outlive the call: whichever way the wait
  // ends, the callback quits the loop and removes itself together.
  struct Wait {
    const std::function<bool()>* Done;
    gint64 Deadline;
    bool Met = false;
  } wait{&done, g_get_monotonic_time() + gint64{timeout_ms} * 1000};
  g_timeout_add(
      5,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Wait*>(data);
        // The condition is tried before the clock is read, so one that comes true on the last tick
        // still counts as met.
        w->Met = (*w->Done)();
        if (w->Met || g_get_monotonic_time() > w->Deadline) {
          g_toolkit->QuitMessageLoop();
          return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
      },
      &wait);
  g_toolkit->RunMessageLoop(*g_application);
  return wait.Met;
}

void Settle(int ms) {
  // Unlike a sleep, this keeps events flowing. The spare second lets the condition end the wait
  // and not the limit: Settle(50) is done after 50 ms, with a limit of 1050.
  const gint64 until = g_get_monotonic_time() + gint64{ms} * 1000;
  RunUntil([&] { return g_get_monotonic_time() > until; }, ms + 1000);
}

Display* XDisplay() {
  return gdk_x11_get_default_xdisplay();
}

void PointerTo(int x, int y) {
  // Screen -1 means the one the pointer is on, and the last argument is a delay, for which
  // CurrentTime is simply 0. Without the flush the request could sit in Xlib's buffer.
  XTestFakeMotionEvent(XDisplay(), -1, x, y, CurrentTime);
  XFlush(XDisplay());
}
void Button(unsigned button, bool down) {
  XTestFakeButtonEvent(XDisplay(), button, down ? True : False, CurrentTime);
  XFlush(XDisplay());
}
void Key(KeySym keysym, bool down) {
  // The keysym is turned into a physical key, so the case of a letter depends on whether the
  // caller holds Shift.
  XTestFakeKeyEvent(XDisplay(), XKeysymToKeycode(XDisplay(), keysym), down ? True : False,
                    CurrentTime);
  XFlush(XDisplay());
}

int ToplevelCount() {
  GList* list = gtk_window_list_toplevels();
  int count = 0;
  for (GList* l = list; l; l = l->next) {
    // Menus and tooltips are popup windows and are left out, as are windows that exist but are not
    // mapped; dialogs count.
    if (gtk_widget_get_mapped(GTK_WIDGET(l->data)) &&
        gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_TOPLEVEL) {
      ++count;
    }
  }
  g_list_free(list);
  return count;
}

Rgb ScreenPixel(int x, int y) {
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  const guchar* p = gdk_pixbuf_read_pixels(shot);
  // The bytes belong to the pixbuf, so they are copied out before it is released.
  Rgb rgb{p[0], p[1], p[2]};
  g_object_unref(shot);
  return rgb;
}

PageServer::PageServer() {
  // A path with no page of its own gets one titled with that path: /a answers with the title "/a",
  // which lets a test see where the browser has landed.
  server_.RouteOthers([](const std::string& path) {
    return e2e::Page{"<html><title>" + path + "</title></html>"};
  });
}

std::string PageServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(server_.Port()) + path;
}

void PageServer::Page(const std::string& path, std::string html, int delay_ms) {
  e2e::Page page{std::move(html)};
  page.Delay = std::chrono::milliseconds{delay_ms};
  server_.Route(path, std::move(page));
}

std::vector<Received> PageServer::Requests(const std::string& path) const {
  std::vector<Received> out;
  // Matches keep the order in which the server lists them. A header that was not sent becomes an
  // empty string, so it looks the same as one sent empty.
  for (const e2e::Request& request : server_.Requests()) {
    if (request.Path() != path)
      continue;
    out.push_back({request.Path(), request.Method, request.Body,
                   request.Header("Content-Type").value_or(""),
                   request.Header("Referer").value_or(""), request.Header("Cookie").value_or("")});
  }
  return out;
}

BrowserForm::BrowserForm(TApplication& app, const std::string& name, int left, bool launchers)
    : TForm(app, name) {
  SetBounds(left, 50, 640, 480);
  Browser.SetBounds(0, 0, 640, 480);
  Browser.LaunchersBrowser = launchers;
  // The entry is logged before the test's own hook runs, so anything the hook sets off is logged
  // after it.
  Browser.OnBeforeNavigate2 = [this](TWebBrowser*, const std::string& url,
                                     const NavigationRequestPtr& request, bool& cancel) {
    Log.emplace_back("before " + url);
    if (BeforeNavigate)
      BeforeNavigate(url, request, cancel);
  };
  Browser.OnNavigateComplete2 = [this](TWebBrowser*, const std::string& url) {
    Log.emplace_back("committed " + url);
    if (NavigateComplete)
      NavigateComplete(url);
  };
  Browser.OnDocumentComplete = [this](TWebBrowser* b, const std::string& url) {
    // The suffix records that the browser was still busy at that moment, so a test can tell the
    // two cases apart by the text.
    Log.emplace_back("document " + url + (b->Busy() ? " busy" : ""));
  };
  Browser.OnDownloadComplete = [this](TWebBrowser*) { Log.emplace_back("download"); };
  Realize();
}

std::optional<std::string> EvaluateNow(TWebBrowser& browser, const std::string& script) {
  // A separate flag is needed because an empty result is a valid answer. A script that does not
  // answer in time fails the test and also gives an empty result.
  bool done = false;
  std::optional<std::string> result;
  browser.Evaluate(script, [&](std::optional<std::string> value) {
    result = std::move(value);
    done = true;
  });
  EXPECT_TRUE(RunUntil([&] { return done; }));
  return result;
}

GtkWidget* ViewOf(TWebBrowser& browser) {
  GList* children =
      gtk_container_get_children(GTK_CONTAINER(reinterpret_cast<GtkWidget*>(browser.Handle())));
  // The view is taken to be the container's first child; a container without children gives null.
  // The widget stays owned by its container.
  GtkWidget* view = children ? static_cast<GtkWidget*>(children->data) : nullptr;
  g_list_free(children);
  return view;
}

void RecordingButton::Paint() {
  // The count and the fixed picture together let a test tell a real paint from a picture drawn
  // directly.
  ++Paints;
  Canvas()->DrawBitmap(artwork::kEnterCloseNormal);
}

void RecordingButton::MouseDown(TMouseButton b, int x, int y) {
  // The button appears as its enum number, so an entry reads like "down 0 3,4", and renumbering
  // TMouseButton would change the expected texts.
  Events.emplace_back("down " + std::to_string(static_cast<int>(b)) + " " + std::to_string(x) +
                      "," + std::to_string(y));
}

void RecordingButton::MouseUp(TMouseButton b, int x, int y) {
  Events.emplace_back("up " + std::to_string(static_cast<int>(b)) + " " + std::to_string(x) + "," +
                      std::to_string(y));
}

ButtonForm::ButtonForm(TApplication& app) : TForm(app, "Form2") {
  SetBounds(300, 300, 400, 300);
  SetColor(0x202020);
  Holder.SetBounds(100, 100, 36, 36);
  Holder.SetColor(0x00FF00);
  Button.SetBounds(0, 0, 36, 36);
  Picture.SetBounds(200, 100, 50, 50);
  Picture.SetPicture(artwork::kEnterCloseDown);
  // Presses and clicks share one list, which keeps their order visible.
  Picture.OnMouseDown = [this](TControl*, TMouseButton, int x, int y) {
    PictureDowns.emplace_back(std::to_string(x) + "," + std::to_string(y));
  };
  Picture.OnClick = [this](TControl*) { PictureDowns.emplace_back("click"); };
  Realize();
}

ClickForm::ClickForm(TApplication& app) : TForm(app, "Form2") {
  SetBounds(200, 200, 300, 200);
  Bar.SetBounds(0, 0, 300, 30);
  // The picture covers x 10 to 109 of a bar 300 wide. The bar's own presses are logged as "bar",
  // so an entry shows which of the two got the press.
  Picture.SetBounds(10, 0, 100, 30);
  Picture.SetPicture(artwork::kGameTitleBar);
  Picture.Stretch = true;
  Picture.OnMouseDown = [this](TControl*, TMouseButton, int x, int y) {
    Events.emplace_back("down " + std::to_string(x) + "," + std::to_string(y));
  };
  Picture.OnDblClick = [this](TControl*) { Events.emplace_back("double"); };
  Picture.OnClick = [this](TControl*) { Events.emplace_back("click"); };
  Bar.OnMouseDown = [this](TControl*, TMouseButton, int x, int y) {
    Events.emplace_back("bar " + std::to_string(x) + "," + std::to_string(y));
  };
  OnResize = [this](TForm*) {
    // The size is read from the form during the callback, so each entry is what the form itself
    // reports at that moment.
    Sizes.push_back(std::to_string(Width()) + "x" + std::to_string(Height()));
  };
  Realize();
}

}  // namespace tavrel::gtk
