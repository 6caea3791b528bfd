// The WebBrowser control's container and event sink (Win32BrowserSite.h): what they ask of the
// browser's peer. Exceptions stop here, as the control calls these.
#include "win32/Win32BrowserSite.h"

namespace tavrel::win32 {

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
