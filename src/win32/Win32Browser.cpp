// The browser control's peer: the system's WebBrowser control (IWebBrowser2) hosted in a child
// window (Win32EmbeddedBrowser.cpp, under the page rules), events from DWebBrowserEvents2,
// scripts through the document window's execScript. The order of navigations around a blank page
// is NavigationQueue's; this peer carries it out, releasing those that waited once the blank page
// is complete. A navigation's request (Win32NavigationRequest.cpp) is kept as BeforeNavigate2
// gave it and handed unchanged to the other control's Navigate. Known limits: Evaluate reads the
// value back through a property of the page's window; frames raise their own completion events,
// as the control reports them.
#include "win32/Win32Browser.h"
// The platform layer's headers before the Windows ones (see Win32Compat.h).
#include "win32/Win32Backend.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>

#include <deque>
#include <utility>

#include "platform/NavigationQueue.h"
#include "win32/Win32EmbeddedBrowser.h"
#include "win32/Win32NavigationRequest.h"

namespace tavrel::win32 {

void SetDocumentMode() {
  wchar_t path[MAX_PATH] = {};
  if (!GetModuleFileNameW(nullptr, path, MAX_PATH))
    return;
  const wchar_t* name = PathFindFileNameW(path);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kBrowserEmulationKey, 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD mode = kBrowserEmulationMode;
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof mode);
  RegCloseKey(key);
}

namespace {

constexpr UINT kRunLater = WM_APP + 3;
constexpr UINT kReleaseQueue = WM_APP + 4;

// A script text as a JavaScript string literal.
std::string ScriptLiteral(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    switch (c) {
      case '\\':
        literal += "\\\\";
        break;
      case '\'':
        literal += "\\'";
        break;
      case '\n':
        literal += "\\n";
        break;
      case '\r':
        literal += "\\r";
        break;
      case '<':
        literal += "\\x3c";
        break;
      default:
        literal += c;
    }
  }
  return literal + "'";
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM w, LPARAM l);

class Win32BrowserPeer final : public BrowserPeer, public BrowserEvents {
 public:
  explicit Win32BrowserPeer(TWebBrowser& browser)
      : browser_(browser),
        queue_({[this](const NavigationQueue::Navigation& navigation) { Load(navigation); },
                [this] {
                  if (Web())
                    Web()->Stop();
                }}) {
    static const ATOM atom = [] {
      WNDCLASSEXW cls{};
      cls.cbSize = sizeof cls;
      cls.lpfnWndProc = HostWindowProc;
      cls.hInstance = GetModuleHandleW(nullptr);
      cls.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      cls.lpszClassName = L"TavrelBrowserHost";
      return RegisterClassExW(&cls);
    }();
    (void)atom;
    const TRect& b = browser.BoundsRect();
    host_ = CreateWindowExW(
        0, L"TavrelBrowserHost", L"",
        WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (browser.Visible() ? WS_VISIBLE : 0), b.Left,
        b.Top, b.Width, b.Height, ContainerWindow(*browser.Parent()), nullptr,
        GetModuleHandleW(nullptr), this);
    control_ = std::make_unique<EmbeddedBrowser>(host_, *this);
  }

  ~Win32BrowserPeer() override {
    control_.reset();
    SetWindowLongPtrW(host_, GWLP_USERDATA, 0);
    DestroyWindow(host_);
  }
  Win32BrowserPeer(const Win32BrowserPeer&) = delete;
  Win32BrowserPeer& operator=(const Win32BrowserPeer&) = delete;

  void SyncBounds() override {
    const TRect& b = browser_.BoundsRect();
    SetWindowPos(host_, nullptr, b.Left, b.Top, b.Width, b.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    control_->Fit();
  }
  void SyncVisible() override { ShowWindow(host_, browser_.Visible() ? SW_SHOWNA : SW_HIDE); }
  void SetFocus() override { ::SetFocus(host_); }
  [[nodiscard]] WindowHandle Handle() const override {
    return reinterpret_cast<WindowHandle>(host_);
  }

  void Navigate(const std::string& url) override { queue_.Navigate(url, nullptr); }

  void Navigate(const std::string& url, const NavigationRequestPtr& request) override {
    queue_.Navigate(url, request);
  }

  void Stop() override {
    release_posted_ = false;
    queue_.Stop();
  }

  [[nodiscard]] bool Busy() const override { return queue_.Busy() || ControlBusy(); }

  [[nodiscard]] std::string LocationURL() const override {
    if (!Web())
      return {};
    Bstr url;
    if (FAILED(Web()->get_LocationURL(url.Out())) || !url.Get())
      return {};
    return Utf8({url.Get(), SysStringLen(url.Get())});
  }

  // The document's window runs the script; without a document nothing happens.
  void ExecScript(const std::string& script) override {
    ComPtr<IHTMLWindow2> window;
    if (!DocumentWindow(window))
      return;
    Bstr code(script);
    Bstr language("JavaScript");
    Variant result;
    window->execScript(code.Get(), language.Get(), result.Get());
  }

  void Evaluate(const std::string& script, ScriptDone done) override {
    std::optional<std::string> value;
    ComPtr<IHTMLWindow2> window;
    if (DocumentWindow(window)) {
      ExecScript("try{window.__tavrelValue=String(eval(" + ScriptLiteral(script) +
                 "));}catch(e){window.__tavrelValue=null;}");
      value = ReadValue(window.Get());
    }
    if (!done)
      return;
    later_.emplace_back([done = std::move(done), value] { done(value); });
    PostMessageW(host_, kRunLater, 0, 0);
  }

  // The control's event, by dispatch id.
  void Event(DISPID id, DISPPARAMS* params) override {
    switch (id) {
      case DISPID_BEFORENAVIGATE2:
        BeforeNavigate2(params);
        break;
      case DISPID_NAVIGATECOMPLETE2: {
        const std::string url = TextOf(EventArgument(params, 1));
        if (control_->IsTop(EventArgument(params, 0)))
          queue_.Committed(url);
        browser_.NavigateComplete2(url);
        break;
      }
      case DISPID_DOCUMENTCOMPLETE: {
        const std::string url = TextOf(EventArgument(params, 1));
        const bool top = control_->IsTop(EventArgument(params, 0));
        const bool was_blank = top && queue_.LoadFinished(url);
        browser_.DocumentComplete(url);
        if (was_blank) {
          ReleaseSoon();
        } else if (top && queue_.AwaitingBlank() && !ControlBusy()) {
          // Another page ended while the control is idle: the blank page will not come.
          queue_.Release();
        }
        break;
      }
      case DISPID_DOWNLOADCOMPLETE:
        browser_.DownloadComplete();
        break;
      default:
        break;
    }
  }

  // The page asks for its menu: the form's filter sees it as the context-menu message of the
  // page's window, and a handled message keeps the page's menu away.
  bool ContextMenu(const POINT* at) override {
    TForm* form = browser_.OwnerForm();
    if (!form)
      return false;
    TMsg msg;
    POINT point = at ? *at : POINT{0, 0};
    HWND page = WindowFromPoint(point);
    if (!page || !IsChild(host_, page))
      page = host_;
    msg.hwnd = reinterpret_cast<WindowHandle>(page);
    msg.message = WM_CONTEXTMENU;
    msg.wParam = msg.hwnd;
    msg.lParam = at ? PointParam(at->x, at->y) : -1;
    return form->Application().FilterMessage(msg);
  }

  LRESULT HandleMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case WM_SIZE:
        if (control_)
          control_->Fit();
        return 0;
      case kRunLater:
        while (!later_.empty()) {
          auto work = std::move(later_.front());
          later_.pop_front();
          work();
        }
        return 0;
      case kReleaseQueue:
        if (std::exchange(release_posted_, false))
          queue_.Release();
        return 0;
      default:
        return DefWindowProcW(window, message, w, l);
    }
  }

  // For tests: the control's automation interface and its sink.
  [[nodiscard]] IWebBrowser2* Web() const { return control_ ? control_->Web() : nullptr; }
  [[nodiscard]] EmbeddedBrowser& Control() const { return *control_; }

 private:
  [[nodiscard]] bool ControlBusy() const {
    VARIANT_BOOL busy = VARIANT_FALSE;
    if (Web())
      Web()->get_Busy(&busy);
    return busy != VARIANT_FALSE;
  }

  void Load(const NavigationQueue::Navigation& navigation) {
    IWebBrowser2* web = Web();
    if (!web)
      return;
    Bstr address(navigation.Url);
    const auto* kept = dynamic_cast<const Win32NavigationRequest*>(navigation.Request.get());
    if (!kept) {
      Variant empty;
      web->Navigate(address.Get(), empty.Get(), empty.Get(), empty.Get(), empty.Get());
      return;
    }
    Variant flags;
    Variant target;
    Variant post_data;
    Variant headers;
    VariantCopy(flags.Get(), const_cast<VARIANT*>(kept->Flags.Get()));
    VariantCopy(post_data.Get(), const_cast<VARIANT*>(kept->PostData.Get()));
    VariantCopy(headers.Get(), const_cast<VARIANT*>(kept->Headers.Get()));
    target.Get()->vt = VT_BSTR;
    target.Get()->bstrVal = SysAllocString(L"_self");  // the variant's to free
    web->Navigate(address.Get(), flags.Get(), target.Get(), post_data.Get(), headers.Get());
  }

  // (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel). The handler may stop this
  // control and navigate it again before it answers; those calls raise events of their own in
  // here, and a stop waits for the outermost answer.
  void BeforeNavigate2(DISPPARAMS* params) {
    const std::string url = TextOf(EventArgument(params, 1));
    const bool top = control_->IsTop(EventArgument(params, 0));
    VARIANT* cancel_arg = EventArgument(params, 6);
    const auto request = std::make_shared<const Win32NavigationRequest>(
        EventArgument(params, 2), EventArgument(params, 4), EventArgument(params, 5));
    if (deciding_++ == 0)
      queue_.DecisionStarted();
    bool cancel = false;
    Guarded([&] { browser_.BeforeNavigate2(url, request, cancel); });
    if (cancel_arg && cancel_arg->vt == (VT_BYREF | VT_BOOL) && cancel_arg->pboolVal)
      *cancel_arg->pboolVal = cancel ? VARIANT_TRUE : VARIANT_FALSE;
    if (top) {
      if (cancel && queue_.BlankRefused(url))
        ReleaseSoon();
      if (cancel) {
        queue_.LoadAbandoned();
      } else {
        queue_.LoadStarted();
      }
    }
    if (--deciding_ == 0)
      queue_.DecisionAnswered();
  }

  // The navigations that waited for the blank page go ahead, in order, once the current event is
  // over.
  void ReleaseSoon() {
    if (release_posted_)
      return;
    release_posted_ = true;
    PostMessageW(host_, kReleaseQueue, 0, 0);
  }

  bool DocumentWindow(ComPtr<IHTMLWindow2>& window) const {
    if (!Web())
      return false;
    ComPtr<IDispatch> document;
    if (FAILED(Web()->get_Document(document.Out())) || !document)
      return false;
    ComPtr<IHTMLDocument2> html;
    if (FAILED(document->QueryInterface(IID_IHTMLDocument2, html.OutVoid())))
      return false;
    return SUCCEEDED(html->get_parentWindow(window.Out())) && window;
  }

  static std::optional<std::string> ReadValue(IHTMLWindow2* window) {
    auto* name = const_cast<LPOLESTR>(L"__tavrelValue");
    DISPID id = 0;
    if (FAILED(window->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id)))
      return std::nullopt;
    DISPPARAMS none{};
    Variant value;
    if (FAILED(window->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                              value.Get(), nullptr, nullptr)))
      return std::nullopt;
    if (value->vt != VT_BSTR)
      return std::nullopt;
    return Utf8({value->bstrVal, SysStringLen(value->bstrVal)});
  }

  TWebBrowser& browser_;
  HWND host_ = nullptr;
  std::unique_ptr<EmbeddedBrowser> control_;
  NavigationQueue queue_;
  int deciding_ = 0;  // BeforeNavigate2 events under way, nested ones included
  bool release_posted_ = false;
  std::deque<std::function<void()>> later_;
};

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* peer = reinterpret_cast<Win32BrowserPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!peer)
    return DefWindowProcW(window, message, w, l);
  LRESULT result = 0;
  Guarded([&] { result = peer->HandleMessage(window, message, w, l); });
  return result;
}

}  // namespace

IWebBrowser2* WebBrowserOf(const TWebBrowser& browser) {
  const auto* peer = dynamic_cast<const Win32BrowserPeer*>(browser.Peer());
  return peer ? peer->Web() : nullptr;
}

IDispatch* BrowserEventSinkOf(const TWebBrowser& browser) {
  const auto* peer = dynamic_cast<const Win32BrowserPeer*>(browser.Peer());
  return peer ? peer->Control().EventSink() : nullptr;
}

IOleClientSite* BrowserSiteOf(const TWebBrowser& browser) {
  const auto* peer = dynamic_cast<const Win32BrowserPeer*>(browser.Peer());
  return peer ? peer->Control().Site() : nullptr;
}

std::unique_ptr<BrowserPeer> MakeBrowserPeer(TWebBrowser& browser) {
  return std::make_unique<Win32BrowserPeer>(browser);
}

}  // namespace tavrel::win32
