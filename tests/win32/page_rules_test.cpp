// The page rules and the order of navigations over the WebBrowser control (under Wine in the test
// command), as far as they can be shown without a document: the control's events raised on the
// browser's own sink and its requests made on the browser's own container, as the control makes
// them, each answered as the rules say. Windows a page opens, downloads after the player's click,
// print after a press or key, a hidden window's message boxes, the keys the control may act on,
// and navigations waiting for the blank page.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <docobj.h>
#include <downloadmgr.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <servprov.h>
#include <urlmon.h>

#include <string>
#include <vector>

#include "win32/Win32Browser.h"
#include "win32/Win32BrowserSite.h"
#include "win32/Win32PageGuard.h"

namespace tavrel::win32 {
namespace {

// A wide string for an event's argument, freed with the test's scope.
class Text {
 public:
  explicit Text(const std::string& text) : value_(SysAllocString(Wide(text).c_str())) {}
  ~Text() { SysFreeString(value_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  [[nodiscard]] VARIANT Variant() const {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = value_;
    return v;
  }

 private:
  BSTR value_;
};

VARIANT DispatchArg(IDispatch* dispatch) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = dispatch;
  return v;
}

VARIANT BoolRef(VARIANT_BOOL* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_BOOL;
  v.pboolVal = value;
  return v;
}

VARIANT Empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

// Raises an event on the browser's sink as the control does: the arguments in the event's order
// here, passed last first.
void Raise(const TWebBrowser& browser, DISPID id, std::vector<VARIANT> args) {
  std::vector<VARIANT> passed(args.rbegin(), args.rend());
  DISPPARAMS params{passed.data(), nullptr, static_cast<UINT>(passed.size()), 0};
  BrowserEventSinkOf(browser)->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                      nullptr, nullptr, nullptr);
}

// A top-level navigation about to start, as the control reports it; true when it was cancelled.
bool RaiseBeforeNavigate2(const TWebBrowser& browser, const std::string& url) {
  const Text address(url);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  Raise(browser, DISPID_BEFORENAVIGATE2,
        {DispatchArg(WebBrowserOf(browser)), address.Variant(), Empty(), Empty(), Empty(), Empty(),
         BoolRef(&cancel)});
  return cancel != VARIANT_FALSE;
}

void RaiseDocumentComplete(const TWebBrowser& browser, const std::string& url) {
  const Text address(url);
  Raise(browser, DISPID_DOCUMENTCOMPLETE, {DispatchArg(WebBrowserOf(browser)), address.Variant()});
}

struct NewWindow {
  IDispatch* Opened = nullptr;
  bool Cancelled = false;
};

NewWindow RaiseNewWindow3(const TWebBrowser& browser, const std::string& url) {
  NewWindow result;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_BYREF | VT_DISPATCH;
  target.ppdispVal = &result.Opened;
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_I4;
  flags.lVal = 0;
  const Text context("http://127.0.0.1:9/login");
  const Text address(url);
  Raise(browser, DISPID_NEWWINDOW3,
        {target, BoolRef(&cancel), flags, context.Variant(), address.Variant()});
  result.Cancelled = cancel != VARIANT_FALSE;
  return result;
}

BOOL CALLBACK AddScriptWindow(HWND window, LPARAM data) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wstring(name) == L"TavrelScriptWindow" && IsWindowVisible(window))
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
  return TRUE;
}

// The program's windows that pages opened, shown.
std::vector<HWND> ScriptWindows() {
  std::vector<HWND> found;
  EnumThreadWindows(GetCurrentThreadId(), AddScriptWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

class PageRulesTest : public testing::Test {
 protected:
  PageRulesTest() {
    form.SetBounds(100, 100, 400, 300);
    browser = new TWebBrowser(&form, "WebBrowser1");
    browser->SetBounds(10, 40, 380, 250);
    form.Build();
    form.Show();
  }
  ~PageRulesTest() override { delete browser; }

  // A message of the player's through the program's message loop, aimed at the page's window.
  void Player(UINT message, WPARAM w = 0) {
    const HWND host = reinterpret_cast<HWND>(browser->Handle());
    const HWND inner = GetWindow(host, GW_CHILD);
    MSG msg{};
    msg.hwnd = inner ? inner : host;
    msg.message = message;
    msg.wParam = w;
    msg.lParam = message == WM_KEYDOWN ? 1 : MAKELPARAM(5, 5);
    Win32Toolkit::ProcessMessage(platform.Application, msg);
  }
  void Click() { Player(WM_LBUTTONDOWN, MK_LBUTTON); }

  template <typename T>
  void SiteInterface(REFIID riid, ComPtr<T>& out) {
    IOleClientSite* site = BrowserSiteOf(*browser);
    ASSERT_NE(site, nullptr);
    ASSERT_TRUE(SUCCEEDED(site->QueryInterface(riid, out.OutVoid())));
  }

  Win32Platform platform;
  TestForm form{platform.Application};
  TWebBrowser* browser = nullptr;
};

TEST_F(PageRulesTest, WindowsPagesOpenAreTheProgramsOwnAndLimited) {
  ASSERT_NE(WebBrowserOf(*browser), nullptr);
  struct Opened {
    IDispatch* Dispatch;
    std::int64_t AskedMs;     // before the event
    std::int64_t AnsweredMs;  // after it
  };
  std::vector<Opened> opened;
  const auto open = [&] {
    const std::int64_t asked = MonotonicMs();
    const NewWindow window = RaiseNewWindow3(*browser, "http://127.0.0.1:9/popup");
    EXPECT_NE(window.Opened == nullptr, !window.Cancelled) << "a window, or a refusal";
    if (window.Opened)
      opened.push_back({window.Opened, asked, MonotonicMs()});
    return window.Opened != nullptr;
  };
  // A page asking for windows in a loop gets eight, never more than four in a second (however
  // long the control takes to make each one here).
  ASSERT_TRUE(PumpUntil(
      [&] {
        open();
        return opened.size() >= 8;
      },
      60000));
  ASSERT_EQ(opened.size(), 8u);
  for (std::size_t i = 0; i + 4 < opened.size(); ++i)
    EXPECT_GE(opened[i + 4].AnsweredMs - opened[i].AskedMs, 1000) << "five in a second from " << i;
  EXPECT_EQ(ScriptWindows().size(), 8u);
  // Each is handed to the page as a control of its own.
  for (const Opened& window : opened) {
    ComPtr<IWebBrowser2> web;
    EXPECT_TRUE(SUCCEEDED(window.Dispatch->QueryInterface(IID_IWebBrowser2, web.OutVoid())));
  }

  // A second on, eight open are the limit.
  const std::int64_t eighth = opened.back().AnsweredMs;
  ASSERT_TRUE(PumpUntil([&] { return MonotonicMs() - eighth > 1000; }));
  EXPECT_FALSE(open()) << "eight windows open";

  // A window the player closes makes room for one.
  std::vector<HWND> windows = ScriptWindows();
  ASSERT_EQ(windows.size(), 8u);
  PostMessageW(windows.front(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return ScriptWindows().size() == 7; }));
  EXPECT_TRUE(open());
  EXPECT_FALSE(open());

  for (const Opened& window : opened)
    window.Dispatch->Release();
  for (HWND window : ScriptWindows())
    DestroyWindow(window);
  EXPECT_TRUE(ScriptWindows().empty());
}

TEST_F(PageRulesTest, OnlyAPlayersClickInAShownWindowDownloads) {
  ComPtr<IServiceProvider> services;
  SiteInterface(IID_IServiceProvider, services);
  ComPtr<IDownloadManager> downloads;
  ASSERT_TRUE(SUCCEEDED(services->QueryService(__uuidof(IDownloadManager),
                                               __uuidof(IDownloadManager), downloads.OutVoid())));
  // The control's question; a failure lets it go on to the system's download dialog, success with
  // nothing done drops the download.
  const auto asks_player = [&](const std::string& url, const std::string& redirect = {}) {
    ComPtr<IMoniker> moniker;
    EXPECT_TRUE(
        SUCCEEDED(CreateURLMonikerEx(nullptr, Wide(url).c_str(), moniker.Out(), URL_MK_UNIFORM)));
    const std::wstring from = Wide(redirect);
    const HRESULT answer =
        downloads->Download(moniker.Get(), nullptr, BINDVERB_GET, 0, nullptr, nullptr,
                            redirect.empty() ? nullptr : from.c_str(), CP_UTF8);
    return FAILED(answer);
  };
  const std::string file = "http://127.0.0.1:9/files/setup.exe";

  EXPECT_FALSE(RaiseBeforeNavigate2(*browser, file));
  EXPECT_FALSE(asks_player(file)) << "the page's own navigation";

  Click();
  RaiseBeforeNavigate2(*browser, file);
  EXPECT_TRUE(asks_player(file)) << "the player's click";
  EXPECT_FALSE(asks_player(file)) << "one click, one download";

  Player(WM_KEYDOWN, VK_RETURN);
  RaiseBeforeNavigate2(*browser, "http://127.0.0.1:9/get?id=1");
  EXPECT_TRUE(asks_player("http://127.0.0.1:9/files/real.zip", "http://127.0.0.1:9/get?id=1"))
      << "Enter on a link that redirects to the file";

  Click();
  RaiseBeforeNavigate2(*browser, file);
  RaiseBeforeNavigate2(*browser, "http://127.0.0.1:9/files/other.exe");
  EXPECT_FALSE(asks_player("http://127.0.0.1:9/files/other.exe"))
      << "a click starts one navigation";
  EXPECT_TRUE(asks_player(file));

  // A click on the window around the page is not one in the page.
  MSG outside{};
  outside.hwnd = reinterpret_cast<HWND>(form.Handle());
  outside.message = WM_LBUTTONDOWN;
  Win32Toolkit::ProcessMessage(platform.Application, outside);
  RaiseBeforeNavigate2(*browser, file);
  EXPECT_FALSE(asks_player(file)) << "a click outside the page";

  Click();
  RaiseBeforeNavigate2(*browser, file);
  browser->Hide();
  EXPECT_FALSE(asks_player(file)) << "a hidden window";
}

TEST_F(PageRulesTest, PrintNeedsAPressOrKeyOfThePlayerEachTime) {
  ComPtr<IOleCommandTarget> commands;
  SiteInterface(IID_IOleCommandTarget, commands);
  // Not supported: the control goes on and shows its print dialog; done: nothing is printed.
  const auto prints = [&](const GUID* group, DWORD id) {
    return commands->Exec(group, id, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr) ==
           OLECMDERR_E_NOTSUPPORTED;
  };
  EXPECT_FALSE(prints(&kDocHostCommandGroup, OLECMDID_SHOWPRINT)) << "no gesture";
  Click();
  EXPECT_TRUE(prints(&kDocHostCommandGroup, OLECMDID_SHOWPRINT));
  EXPECT_FALSE(prints(&kDocHostCommandGroup, OLECMDID_SHOWPRINT)) << "the click is used";
  Player(WM_KEYDOWN, 'A');
  EXPECT_TRUE(prints(nullptr, OLECMDID_PRINT));
  EXPECT_FALSE(prints(nullptr, OLECMDID_PRINT2));
  // Other commands are the control's.
  EXPECT_EQ(commands->Exec(&kDocHostCommandGroup, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, nullptr),
            OLECMDERR_E_NOTSUPPORTED);
  Click();
  browser->Hide();
  EXPECT_FALSE(prints(&kDocHostCommandGroup, OLECMDID_SHOWPRINT)) << "a hidden window";
}

TEST_F(PageRulesTest, AHiddenWindowAnswersTheScriptsBoxesAtOnce) {
  ComPtr<IDocHostShowUI> show;
  SiteInterface(__uuidof(IDocHostShowUI), show);
  wchar_t text[] = L"Leave?";
  wchar_t caption[] = L"Message from webpage";
  const auto ask = [&](DWORD type, LRESULT& result) {
    result = -1;
    return show->ShowMessage(reinterpret_cast<HWND>(browser->Handle()), text, caption, type,
                             nullptr, 0, &result);
  };
  LRESULT result = 0;
  EXPECT_EQ(ask(MB_OKCANCEL | MB_ICONQUESTION, result), S_FALSE) << "shown: the control's box";
  EXPECT_EQ(result, -1);

  browser->Hide();
  struct Case {
    DWORD Type;
    LRESULT Answer;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONWARNING, IDOK},
      {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL},
      {MB_YESNO, IDNO},
      {MB_YESNOCANCEL, IDCANCEL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ask(c.Type, result), S_OK) << c.Type;
    EXPECT_EQ(result, c.Answer) << c.Type;
  }
}

TEST_F(PageRulesTest, TheControlActsOnlyOnThePagesOwnKeys) {
  ComPtr<IDocHostUIHandler> handler;
  SiteInterface(IID_IDocHostUIHandler, handler);
  BYTE keys[256] = {};
  const auto control_acts = [&](UINT message, WPARAM key, bool ctrl) {
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG msg{};
    msg.hwnd = reinterpret_cast<HWND>(browser->Handle());
    msg.message = message;
    msg.wParam = key;
    // S_OK: the host took the key and the control leaves it alone.
    return handler->TranslateAccelerator(&msg, nullptr, 0) == S_FALSE;
  };
  EXPECT_TRUE(control_acts(WM_KEYDOWN, 'A', false));
  EXPECT_TRUE(control_acts(WM_KEYDOWN, VK_TAB, false));
  EXPECT_TRUE(control_acts(WM_KEYDOWN, 'V', true));
  EXPECT_TRUE(control_acts(WM_CHAR, L'a', false));
  EXPECT_FALSE(control_acts(WM_KEYDOWN, VK_BACK, false));
  EXPECT_FALSE(control_acts(WM_KEYDOWN, 'P', true));
  EXPECT_FALSE(control_acts(WM_KEYDOWN, VK_F5, true));
  EXPECT_FALSE(control_acts(WM_KEYDOWN, VK_F1 + 10, false));
  EXPECT_FALSE(control_acts(WM_SYSKEYDOWN, VK_LEFT, false)) << "Alt+Left";
  EXPECT_FALSE(control_acts(WM_CHAR, 0x0F, true)) << "Ctrl+O as a character";
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

TEST_F(PageRulesTest, NavigationsAskedForMeanwhileWaitForTheBlankPage) {
  std::vector<std::string> before;
  browser->OnBeforeNavigate2 = [&](TWebBrowser*, const std::string& url,
                                   const NavigationRequestPtr&, bool& cancel) {
    before.push_back(url);
    cancel = url != "about:blank";
  };
  browser->Navigate("about:blank");
  browser->Navigate("http://127.0.0.1:9/login");
  ASSERT_TRUE(PumpUntil([&] { return !before.empty(); })) << "no BeforeNavigate2";
  EXPECT_EQ(before, std::vector<std::string>{"about:blank"});
  EXPECT_TRUE(browser->Busy());

  RaiseDocumentComplete(*browser, "about:blank");
  ASSERT_TRUE(PumpUntil([&] { return before.size() == 2; })) << "the login page never went";
  EXPECT_EQ(before[1], "http://127.0.0.1:9/login");
}

TEST_F(PageRulesTest, ABlankPageRefusedOrStoppedHoldsNothingBack) {
  std::vector<std::string> before;
  browser->OnBeforeNavigate2 = [&](TWebBrowser*, const std::string& url,
                                   const NavigationRequestPtr&, bool& cancel) {
    before.push_back(url);
    cancel = true;
  };
  browser->Navigate("about:blank");
  browser->Navigate("http://127.0.0.1:9/a");
  ASSERT_TRUE(PumpUntil([&] { return before.size() == 2; })) << "the refused blank held it";
  EXPECT_EQ(before, (std::vector<std::string>{"about:blank", "http://127.0.0.1:9/a"}));

  // A stop drops what waits behind a blank page.
  before.clear();
  browser->OnBeforeNavigate2 = [&](TWebBrowser*, const std::string& url,
                                   const NavigationRequestPtr&, bool& cancel) {
    before.push_back(url);
    cancel = url != "about:blank";
  };
  browser->Navigate("about:blank");
  browser->Navigate("http://127.0.0.1:9/b");
  browser->Stop();
  RaiseDocumentComplete(*browser, "about:blank");
  browser->Navigate("http://127.0.0.1:9/c");
  ASSERT_TRUE(
      PumpUntil([&] { return !before.empty() && before.back() == "http://127.0.0.1:9/c"; }));
  for (const std::string& url : before)
    EXPECT_NE(url, "http://127.0.0.1:9/b");
}

}  // namespace
}  // namespace tavrel::win32
