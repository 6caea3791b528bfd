/*
 * Hosts a WebBrowser control in a window: the constructor creates and activates the control, and
 * the destructor disconnects it before the site and sink it calls go away. Events arrive through
 * Event, which handles new windows itself, tells the page guard about navigations and passes other
 * events on to the host. The two free functions at the end reach the live controls through a
 * shared set: one shows a message to their guards, the other offers a key to the controls until
 * one uses it.
 */
#include "win32/Win32EmbeddedBrowser.h"

#include <exdispid.h>

#include <set>

#include "platform/Keys.h"
#include "win32/Win32NavigationRequest.h"

namespace tavrel::win32 {

namespace {

// Constructors add to this set and destructors remove from it, so its pointers stay valid; it has
// no lock, hence one thread only.
std::set<EmbeddedBrowser*>& LiveBrowsers() {
  static std::set<EmbeddedBrowser*> browsers;
  return browsers;
}

[[nodiscard]] bool Held(int key) {
  return GetKeyState(key) < 0;
}

}  // namespace

VARIANT* EventArgument(DISPPARAMS* params, UINT index) {
  if (!params || index >= params->cArgs)
    return nullptr;
  // With seven arguments, index 1 reads rgvarg[7 - 1 - 1], which is rgvarg[5].
  return &params->rgvarg[params->cArgs - 1 - index];
}

EmbeddedBrowser::EmbeddedBrowser(HWND host, BrowserEvents& events)
    : host_(host), events_(events), guard_(host) {
  LiveBrowsers().insert(this);
  Embed();
}

EmbeddedBrowser::~EmbeddedBrowser() {
  LiveBrowsers().erase(this);
  // The sink's Release does nothing, so the connection has to end here, or the control could call
  // a sink that is gone. A zero cookie means no connection was made.
  if (connection_ && cookie_)
    connection_->Unadvise(cookie_);
  connection_.Reset();
  web_.Reset();
  if (ole_) {
    ole_->Close(OLECLOSE_NOSAVE);
    // The site does not count references either, so the control must let go of it before site_ is
    // destroyed.
    ole_->SetClientSite(nullptr);
  }
  ole_.Reset();
}

void EmbeddedBrowser::Embed() {
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              ole_.OutVoid())))
    return;
  // The site is set before activation, because activation asks it for the window and the
  // rectangles.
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

void EmbeddedBrowser::Fit() {
  if (!ole_)
    return;
  RECT area;
  GetClientRect(host_, &area);
  ComPtr<IOleInPlaceObject> in_place;
  if (SUCCEEDED(ole_->QueryInterface(IID_IOleInPlaceObject, in_place.OutVoid())))
    in_place->SetObjectRects(&area, &area);
}

bool EmbeddedBrowser::IsTop(const VARIANT* disp) const {
  if (!web_ || !disp)
    return false;
  IDispatch* raised = nullptr;
  if (disp->vt == VT_DISPATCH)
    raised = disp->pdispVal;
  else if (disp->vt == (VT_BYREF | VT_DISPATCH) && disp->ppdispVal)
    raised = *disp->ppdispVal;
  if (!raised)
    return false;
  // Objects are the same when their IUnknown is.
  ComPtr<IUnknown> raised_unknown;
  ComPtr<IUnknown> own_unknown;
  if (FAILED(raised->QueryInterface(IID_IUnknown, raised_unknown.OutVoid())) ||
      FAILED(web_->QueryInterface(IID_IUnknown, own_unknown.OutVoid())))
    return false;
  return raised_unknown.Get() == own_unknown.Get();
}

bool EmbeddedBrowser::KeyForPage(const MSG& msg) const {
  KeyEvent event = KeyEvent::Down;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      event = KeyEvent::Up;
      break;
    case WM_CHAR:
    case WM_SYSCHAR:
      event = KeyEvent::Character;
      break;
    default:
      // Dead keys and the rest carry no command.
      return true;
  }
  // A system key message counts as Alt held, whatever GetKeyState says.
  const bool system =
      msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP || msg.message == WM_SYSCHAR;
  const HeldModifiers held{
      .Control = Held(VK_CONTROL), .Alt = system || Held(VK_MENU), .Shift = Held(VK_SHIFT)};
  return tavrel::KeyForPage(event, static_cast<int>(msg.wParam), held);
}

bool EmbeddedBrowser::TranslateAccelerator(MSG& msg) {
  // Keys aimed at windows outside host_ are turned away before the control sees them.
  if (!web_ || (msg.hwnd != host_ && !IsChild(host_, msg.hwnd)) || !KeyForPage(msg))
    return false;
  ComPtr<IOleInPlaceActiveObject> active;
  if (FAILED(web_->QueryInterface(IID_IOleInPlaceActiveObject, active.OutVoid())))
    return false;
  return active->TranslateAccelerator(&msg) == S_OK;
}

bool EmbeddedBrowser::AnswerMessage(UINT type, LRESULT& result) {
  const std::optional<int> answer = guard_.AnswerMessage(type);
  if (!answer)
    return false;
  result = *answer;
  return true;
}

void EmbeddedBrowser::Event(DISPID id, DISPPARAMS* params) {
  switch (id) {
    case DISPID_NEWWINDOW3:
      NewWindow(params);
      return;
    case DISPID_NEWWINDOW2:
      // The same window comes again as NewWindow3, which carries its address.
      return;
    case DISPID_BEFORENAVIGATE2:
      guard_.NavigationStarting(TextOf(EventArgument(params, 1)));
      break;
    default:
      break;
  }
  events_.Event(id, params);
}

// (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl): a window the page opens is one of the
// program's, or none past the limit, as a blocked popup gets.
void EmbeddedBrowser::NewWindow(DISPPARAMS* params) {
  VARIANT* target = EventArgument(params, 0);
  VARIANT* cancel = EventArgument(params, 1);
  const bool can_hand_over = target && target->vt == (VT_BYREF | VT_DISPATCH) && target->ppdispVal;
  IDispatch* opened = nullptr;
  // OpenWindow counts the window, so it is asked only when the result can be handed over, and a
  // failed open gives its place back.
  if (can_hand_over && PageGuard::OpenWindow()) {
    opened = OpenScriptWindow();
    if (!opened)
      PageGuard::WindowClosed();
  }
  // The reference from OpenScriptWindow passes to the control through ppdispVal, so it is not
  // released here.
  if (opened) {
    *target->ppdispVal = opened;
    return;
  }
  if (cancel && cancel->vt == (VT_BYREF | VT_BOOL) && cancel->pboolVal)
    *cancel->pboolVal = VARIANT_TRUE;
}

bool BrowserTranslateAccelerator(MSG& msg) {
  for (EmbeddedBrowser* browser : LiveBrowsers()) {
    if (browser->TranslateAccelerator(msg))
      return true;
  }
  return false;
}

void BrowserInput(const MSG& msg) {
  // Each guard drops messages aimed at other windows, so no choice is needed here.
  for (EmbeddedBrowser* browser : LiveBrowsers())
    browser->Input(msg);
}

}  // namespace tavrel::win32
