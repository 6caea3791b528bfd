// The browser control: the system's WebBrowser control (IWebBrowser2) hosted in a child window
// through OLE (client site, in-place site and frame, IDocHostUIHandler for the context menu),
// events from DWebBrowserEvents2, scripts through the document window's execScript. A navigation's
// flags, POST data and headers are kept as BeforeNavigate2 gave them and handed unchanged to the
// other control's Navigate. Known limits: Evaluate reads the value back through a property of the
// page's window; frames raise their own completion events, as the control reports them.
// One file, as the request, the site, the event sink and the peer are one hosting of one control.
#include "win32/Win32Browser.h"
// The platform layer's headers before the Windows ones (see Win32Compat.h).
#include "win32/Win32Backend.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <mshtml.h>

#include <deque>
#include <set>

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

// The value an event argument refers to: the control passes some arguments by reference to a
// variant that is itself a reference (PostData, Headers), so every level is followed.
const VARIANT* Innermost(const VARIANT* value) {
  for (int level = 0; value && value->vt == (VT_BYREF | VT_VARIANT) && level < 8; ++level)
    value = value->pvarVal;
  return value;
}

std::string TextOf(const VARIANT* value) {
  const VARIANT* v = Innermost(value);
  if (v && v->vt == VT_BSTR && v->bstrVal)
    return Utf8({v->bstrVal, SysStringLen(v->bstrVal)});
  return {};
}

// A navigation's request as the control reported it, copied so that it outlives the event.
class Win32NavigationRequest final : public TNavigationRequest {
 public:
  Win32NavigationRequest(const VARIANT* flags, const VARIANT* post_data, const VARIANT* headers) {
    VariantInit(&Flags);
    VariantInit(&PostData);
    VariantInit(&Headers);
    Keep(Flags, flags);
    Keep(PostData, post_data);
    Keep(Headers, headers);
  }
  ~Win32NavigationRequest() override {
    VariantClear(&Flags);
    VariantClear(&PostData);
    VariantClear(&Headers);
  }
  Win32NavigationRequest(const Win32NavigationRequest&) = delete;
  Win32NavigationRequest& operator=(const Win32NavigationRequest&) = delete;

  VARIANT Flags;
  VARIANT PostData;  // the body's bytes (VT_ARRAY | VT_UI1), or empty
  VARIANT Headers;

 private:
  static void Keep(VARIANT& kept, const VARIANT* value) {
    if (const VARIANT* v = Innermost(value))
      VariantCopyInd(&kept, const_cast<VARIANT*>(v));
  }
};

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

// The control's events.
class EventSink final : public IDispatch {
 public:
  explicit EventSink(Win32BrowserPeer& peer) : peer_(peer) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) {
      *out = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The peer owns the sink and outlives the control's references to it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) override;

 private:
  Win32BrowserPeer& peer_;
};

// The control's container: client site, in-place site and frame, and the document's host.
class Site final : public IOleClientSite,
                   public IOleInPlaceSite,
                   public IOleInPlaceFrame,
                   public IDocHostUIHandler {
 public:
  explicit Site(Win32BrowserPeer& peer) : peer_(peer) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
      *out = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow)
      *out = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceFrame || riid == IID_IOleInPlaceUIWindow)
      *out = static_cast<IOleInPlaceFrame*>(this);
    else if (riid == IID_IDocHostUIHandler)
      *out = static_cast<IDocHostUIHandler*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
    *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, for the in-place site and the frame
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             LPRECT position, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow and IOleInPlaceFrame
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
    return INPLACE_E_NOTOOLSPACE;
  }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT* at, IUnknown*, IDispatch*) override;
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
    info->cbSize = sizeof *info;
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                   IOleInPlaceFrame*, IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HideUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD) override {
    *key = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** target) override {
    *target = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override {
    *external = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    *out = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** out) override {
    *out = nullptr;
    return S_FALSE;
  }

 private:
  Win32BrowserPeer& peer_;
};

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM w, LPARAM l);

class Win32BrowserPeer final : public BrowserPeer {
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
    later_.push_back([done = std::move(done), value] { done(value); });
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
  void Event(DISPID id, DISPPARAMS* params) {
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
  bool ContextMenu(const POINT* at) {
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

  LRESULT Handle(HWND window, UINT message, WPARAM w, LPARAM l) {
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

  [[nodiscard]] HWND Host() const { return host_; }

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
    LPOLESTR name = const_cast<LPOLESTR>(L"__tavrelValue");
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

  friend class Site;
  TWebBrowser& browser_;
  HWND host_ = nullptr;
  Site site_{*this};
  EventSink sink_{*this};
  ComPtr<IOleObject> ole_;
  ComPtr<IWebBrowser2> web_;
  ComPtr<IConnectionPoint> connection_;
  DWORD cookie_ = 0;
  std::deque<std::function<void()>> later_;
};

HRESULT EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                          UINT*) {
  Guarded([&] { peer_.Event(id, params); });
  return S_OK;
}

HRESULT Site::GetWindow(HWND* window) {
  *window = peer_.Host();
  return S_OK;
}

HRESULT Site::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT position,
                               LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  *frame = static_cast<IOleInPlaceFrame*>(this);
  *doc = nullptr;
  GetClientRect(peer_.Host(), position);
  GetClientRect(peer_.Host(), clip);
  info->cb = sizeof *info;
  info->fMDIApp = FALSE;
  info->hwndFrame = GetAncestor(peer_.Host(), GA_ROOT);
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

HRESULT Site::ShowContextMenu(DWORD, POINT* at, IUnknown*, IDispatch*) {
  bool handled = false;
  Guarded([&] { handled = peer_.ContextMenu(at); });
  return handled ? S_OK : S_FALSE;
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* peer = reinterpret_cast<Win32BrowserPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!peer)
    return DefWindowProcW(window, message, w, l);
  LRESULT result = 0;
  Guarded([&] { result = peer->Handle(window, message, w, l); });
  return result;
}

}  // namespace

bool BrowserTranslateAccelerator(MSG& msg) {
  for (Win32BrowserPeer* peer : LivePeers())
    if (peer->TranslateAccelerator(msg))
      return true;
  return false;
}

std::string RequestPostData(const NavigationRequestPtr& request) {
  const auto* kept = dynamic_cast<const Win32NavigationRequest*>(request.get());
  if (!kept || kept->PostData.vt != (VT_ARRAY | VT_UI1) || !kept->PostData.parray)
    return {};
  SAFEARRAY* bytes = kept->PostData.parray;
  LONG low = 0;
  LONG high = -1;
  SafeArrayGetLBound(bytes, 1, &low);
  SafeArrayGetUBound(bytes, 1, &high);
  void* data = nullptr;
  if (high < low || FAILED(SafeArrayAccessData(bytes, &data)))
    return {};
  std::string body(static_cast<const char*>(data), static_cast<std::size_t>(high - low + 1));
  SafeArrayUnaccessData(bytes);
  return body;
}

std::string RequestHeaders(const NavigationRequestPtr& request) {
  const auto* kept = dynamic_cast<const Win32NavigationRequest*>(request.get());
  return kept ? TextOf(&kept->Headers) : std::string{};
}

IWebBrowser2* WebBrowserOf(const TWebBrowser& browser) {
  const auto* peer = dynamic_cast<const Win32BrowserPeer*>(browser.Peer());
  return peer ? peer->WebBrowser() : nullptr;
}

std::unique_ptr<BrowserPeer> MakeBrowserPeer(TWebBrowser& browser) {
  return std::make_unique<Win32BrowserPeer>(browser);
}

}  // namespace tavrel::win32
