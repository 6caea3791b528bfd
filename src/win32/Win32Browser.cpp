// The browser control's peer: the system's WebBrowser control (IWebBrowser2) hosted in a child
// window through OLE (the container it asks for is in Win32BrowserSite.cpp), events from
// DWebBrowserEvents2, scripts through the document window's execScript. A navigation's request
// (Win32NavigationRequest.cpp) is kept as BeforeNavigate2 gave it and handed unchanged to the
// other control's Navigate. Known limits: Evaluate reads the value back through a property of the
// page's window; frames raise their own completion events, as the control reports them.
#include "win32/Win32Browser.h"
// The platform layer's headers before the Windows ones (see Win32Compat.h).
#include "win32/Win32Backend.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>

#include <deque>
#include <set>

#include "win32/Win32BrowserSite.h"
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

class Bstr {
 public:
  explicit Bstr(const std::string& text) {
    const std::wstring wide = Wide(text);
    value_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  [[nodiscard]] BSTR Get() const { return value_; }

 private:
  BSTR value_;
};

class Win32BrowserPeer;
std::set<Win32BrowserPeer*>& LivePeers() {
  static std::set<Win32BrowserPeer*> peers;
  return peers;
}
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM w, LPARAM l);

class Win32BrowserPeer final : public BrowserPeer, public BrowserHost {
 public:
  explicit Win32BrowserPeer(TWebBrowser& browser) : browser_(browser) {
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
    LivePeers().insert(this);
    Embed();
  }

  ~Win32BrowserPeer() override {
    LivePeers().erase(this);
    if (connection_ && cookie_)
      connection_->Unadvise(cookie_);
    connection_.Reset();
    web_.Reset();
    if (ole_) {
      ole_->Close(OLECLOSE_NOSAVE);
      ole_->SetClientSite(nullptr);
    }
    ole_.Reset();
    SetWindowLongPtrW(host_, GWLP_USERDATA, 0);
    DestroyWindow(host_);
  }
  Win32BrowserPeer(const Win32BrowserPeer&) = delete;
  Win32BrowserPeer& operator=(const Win32BrowserPeer&) = delete;

  void SyncBounds() override {
    const TRect& b = browser_.BoundsRect();
    SetWindowPos(host_, nullptr, b.Left, b.Top, b.Width, b.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    Fit();
  }
  void SyncVisible() override { ShowWindow(host_, browser_.Visible() ? SW_SHOWNA : SW_HIDE); }
  void SetFocus() override { ::SetFocus(host_); }
  [[nodiscard]] WindowHandle Handle() const override {
    return reinterpret_cast<WindowHandle>(host_);
  }

  void Navigate(const std::string& url) override {
    if (!web_)
      return;
    Bstr address(url);
    VARIANT empty;
    VariantInit(&empty);
    web_->Navigate(address.Get(), &empty, &empty, &empty, &empty);
  }

  void Navigate(const std::string& url, const NavigationRequestPtr& request) override {
    const auto* kept = dynamic_cast<const Win32NavigationRequest*>(request.get());
    if (!web_ || !kept) {
      Navigate(url);
      return;
    }
    Bstr address(url);
    VARIANT flags;
    VARIANT target;
    VARIANT post_data;
    VARIANT headers;
    VariantInit(&flags);
    VariantInit(&target);
    VariantInit(&post_data);
    VariantInit(&headers);
    VariantCopy(&flags, const_cast<VARIANT*>(&kept->Flags));
    VariantCopy(&post_data, const_cast<VARIANT*>(&kept->PostData));
    VariantCopy(&headers, const_cast<VARIANT*>(&kept->Headers));
    target.vt = VT_BSTR;
    target.bstrVal = SysAllocString(L"_self");
    web_->Navigate(address.Get(), &flags, &target, &post_data, &headers);
    VariantClear(&flags);
    VariantClear(&target);
    VariantClear(&post_data);
    VariantClear(&headers);
  }

  void Stop() override {
    if (web_)
      web_->Stop();
  }

  [[nodiscard]] bool Busy() const override {
    VARIANT_BOOL busy = VARIANT_FALSE;
    if (web_)
      web_->get_Busy(&busy);
    return busy != VARIANT_FALSE;
  }

  [[nodiscard]] std::string LocationURL() const override {
    if (!web_)
      return {};
    BSTR url = nullptr;
    if (FAILED(web_->get_LocationURL(&url)) || !url)
      return {};
    std::string text = Utf8({url, SysStringLen(url)});
    SysFreeString(url);
    return text;
  }

  // The document's window runs the script; without a document nothing happens.
  void ExecScript(const std::string& script) override {
    ComPtr<IHTMLWindow2> window;
    if (!DocumentWindow(window))
      return;
    Bstr code(script);
    Bstr language("JavaScript");
    VARIANT result;
    VariantInit(&result);
    window->execScript(code.Get(), language.Get(), &result);
    VariantClear(&result);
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

  // Key messages for the page: its accelerators, tab navigation and editing keys.
  bool TranslateAccelerator(MSG& msg) {
    if (!web_ || !IsChild(host_, msg.hwnd))
      return false;
    ComPtr<IOleInPlaceActiveObject> active;
    if (FAILED(web_->QueryInterface(IID_IOleInPlaceActiveObject, active.OutVoid())))
      return false;
    return active->TranslateAccelerator(&msg) == S_OK;
  }

  // The control's event, by dispatch id.
  void Event(DISPID id, DISPPARAMS* params) override {
    const auto arg = [params](UINT index) -> VARIANT* {
      if (!params || index >= params->cArgs)
        return nullptr;
      return &params->rgvarg[params->cArgs - 1 - index];  // arguments come last first
    };
    switch (id) {
      case DISPID_BEFORENAVIGATE2: {
        // (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
        VARIANT* cancel_arg = arg(6);
        const auto request = std::make_shared<const Win32NavigationRequest>(arg(2), arg(4), arg(5));
        bool cancel = false;
        browser_.BeforeNavigate2(TextOf(arg(1)), request, cancel);
        if (cancel_arg && cancel_arg->vt == (VT_BYREF | VT_BOOL) && cancel_arg->pboolVal)
          *cancel_arg->pboolVal = cancel ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      }
      case DISPID_NAVIGATECOMPLETE2:
        browser_.NavigateComplete2(TextOf(arg(1)));
        break;
      case DISPID_DOCUMENTCOMPLETE:
        browser_.DocumentComplete(TextOf(arg(1)));
        break;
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
        Fit();
        return 0;
      case kRunLater:
        while (!later_.empty()) {
          auto work = std::move(later_.front());
          later_.pop_front();
          work();
        }
        return 0;
      default:
        return DefWindowProcW(window, message, w, l);
    }
  }

  [[nodiscard]] HWND Host() const override { return host_; }

  // For tests: the control's automation interface, null when it could not be made.
  [[nodiscard]] IWebBrowser2* WebBrowser() const { return web_.Get(); }

 private:
  void Embed() {
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                ole_.OutVoid())))
      return;
    ole_->SetClientSite(static_cast<IOleClientSite*>(&site_));
    OleSetContainedObject(ole_.Get(), TRUE);
    RECT area;
    GetClientRect(host_, &area);
    ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(&site_), 0, host_,
                 &area);
    if (FAILED(ole_->QueryInterface(IID_IWebBrowser2, web_.OutVoid())))
      return;
    ComPtr<IConnectionPointContainer> points;
    if (SUCCEEDED(web_->QueryInterface(IID_IConnectionPointContainer, points.OutVoid())) &&
        SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, connection_.Out())))
      connection_->Advise(static_cast<IDispatch*>(&sink_), &cookie_);
  }

  void Fit() {
    if (!ole_)
      return;
    RECT area;
    GetClientRect(host_, &area);
    ComPtr<IOleInPlaceObject> in_place;
    if (SUCCEEDED(ole_->QueryInterface(IID_IOleInPlaceObject, in_place.OutVoid())))
      in_place->SetObjectRects(&area, &area);
  }

  bool DocumentWindow(ComPtr<IHTMLWindow2>& window) const {
    if (!web_)
      return false;
    ComPtr<IDispatch> document;
    if (FAILED(web_->get_Document(document.Out())) || !document)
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
    VARIANT value;
    VariantInit(&value);
    if (FAILED(window->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                              &value, nullptr, nullptr)))
      return std::nullopt;
    std::optional<std::string> text;
    if (value.vt == VT_BSTR)
      text = Utf8({value.bstrVal, SysStringLen(value.bstrVal)});
    VariantClear(&value);
    return text;
  }

  TWebBrowser& browser_;
  HWND host_ = nullptr;
  BrowserSite site_{*this};
  BrowserEventSink sink_{*this};
  ComPtr<IOleObject> ole_;
  ComPtr<IWebBrowser2> web_;
  ComPtr<IConnectionPoint> connection_;
  DWORD cookie_ = 0;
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

bool BrowserTranslateAccelerator(MSG& msg) {
  for (Win32BrowserPeer* peer : LivePeers())
    if (peer->TranslateAccelerator(msg))
      return true;
  return false;
}

IWebBrowser2* WebBrowserOf(const TWebBrowser& browser) {
  const auto* peer = dynamic_cast<const Win32BrowserPeer*>(browser.Peer());
  return peer ? peer->WebBrowser() : nullptr;
}

std::unique_ptr<BrowserPeer> MakeBrowserPeer(TWebBrowser& browser) {
  return std::make_unique<Win32BrowserPeer>(browser);
}

}  // namespace tavrel::win32
