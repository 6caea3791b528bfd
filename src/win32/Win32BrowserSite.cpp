// The WebBrowser control's container and event sink (Win32BrowserSite.h): what they ask of the
// browser that hosts the control. Exceptions stop here, as the control calls these.
#include "win32/Win32BrowserSite.h"

#include "win32/Win32NavigationRequest.h"

namespace tavrel::win32 {

namespace {

// The download manager's service is named by its interface.
const GUID kDownloadManagerService = __uuidof(IDownloadManager);

[[nodiscard]] std::string MonikerAddress(IMoniker* moniker, IBindCtx* context) {
  if (!moniker)
    return {};
  LPOLESTR name = nullptr;
  if (FAILED(moniker->GetDisplayName(context, nullptr, &name)) || !name)
    return {};
  std::string address = Utf8(name);
  CoTaskMemFree(name);
  return address;
}

}  // namespace

HRESULT DownloadHook::Download(IMoniker* moniker, IBindCtx* context, DWORD, LONG, BINDINFO*,
                               LPCOLESTR, LPCOLESTR redirect, UINT) {
  bool allowed = false;
  Guarded([&] {
    allowed = peer_.MayDownload(MonikerAddress(moniker, context),
                                redirect ? Utf8(redirect) : std::string{});
  });
  // A failure hands the download back to the control, which asks the player in the system's own
  // dialog; success with nothing done drops it.
  return allowed ? E_NOTIMPL : S_OK;
}

HRESULT BrowserEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                 EXCEPINFO*, UINT*) {
  Guarded([&] { peer_.Event(id, params); });
  return S_OK;
}

HRESULT BrowserSite::GetWindow(HWND* window) {
  *window = peer_.Host();
  return S_OK;
}

HRESULT BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                      LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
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

HRESULT BrowserSite::ShowContextMenu(DWORD, POINT* at, IUnknown*, IDispatch*) {
  bool handled = false;
  Guarded([&] { handled = peer_.ContextMenu(at); });
  return handled ? S_OK : S_FALSE;
}

}  // namespace tavrel::win32

namespace tavrel::win32 {

HRESULT BrowserSite::TranslateAccelerator(LPMSG msg, const GUID*, DWORD) {
  bool page = true;
  Guarded([&] { page = !msg || peer_.KeyForPage(*msg); });
  // S_OK: the host has taken the key, and the control does not act on it.
  return page ? S_FALSE : S_OK;
}

HRESULT BrowserSite::ShowMessage(HWND, LPOLESTR, LPOLESTR, DWORD type, LPOLESTR, DWORD,
                                 LRESULT* result) {
  bool answered = false;
  LRESULT answer = 0;
  Guarded([&] { answered = peer_.AnswerMessage(type, answer); });
  if (!answered)
    return S_FALSE;
  if (result)
    *result = answer;
  return S_OK;
}

HRESULT BrowserSite::Exec(const GUID* group, DWORD id, DWORD, VARIANT*, VARIANT*) {
  const bool host_command = group && IsEqualGUID(*group, kDocHostCommandGroup);
  if (group && !host_command)
    return OLECMDERR_E_UNKNOWNGROUP;
  switch (id) {
    case OLECMDID_PRINT:
    case OLECMDID_PRINT2:
    case OLECMDID_PRINTPREVIEW:
    case OLECMDID_PRINTPREVIEW2:
    case OLECMDID_SHOWPRINT: {
      bool allowed = false;
      Guarded([&] { allowed = peer_.MayPrint(); });
      // Not supported: the control goes on and shows its dialog; done: nothing happens.
      return allowed ? OLECMDERR_E_NOTSUPPORTED : S_OK;
    }
    default:
      return OLECMDERR_E_NOTSUPPORTED;
  }
}

HRESULT BrowserSite::QueryService(REFGUID service, REFIID riid, void** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!IsEqualGUID(service, kDownloadManagerService))
    return E_NOINTERFACE;
  return downloads_.QueryInterface(riid, out);
}

}  // namespace tavrel::win32
