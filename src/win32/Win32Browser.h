// The browser on Windows: the system's WebBrowser control hosted through OLE.
#pragma once

#include <string>

#include "win32/Win32Compat.h"

struct IWebBrowser2;
struct IDispatch;
struct IOleClientSite;

namespace tavrel::win32 {

// The control's automation interface behind a browser's peer (no reference added); null without
// a peer or when the system could not make the control.
[[nodiscard]] IWebBrowser2* WebBrowserOf(const TWebBrowser& browser);
// The sink the control raises its events on, and the container it asks (no reference added):
// tests raise the control's events and requests through them as the control does.
[[nodiscard]] IDispatch* BrowserEventSinkOf(const TWebBrowser& browser);
[[nodiscard]] IOleClientSite* BrowserSiteOf(const TWebBrowser& browser);

// What a navigation's request holds as the control reported it: the POST body's bytes and the
// extra headers; empty when it has none or is not the control's.
[[nodiscard]] std::string RequestPostData(const NavigationRequestPtr& request);
[[nodiscard]] std::string RequestHeaders(const NavigationRequestPtr& request);

// Asks the WebBrowser control for the current document mode in this program, per user
// (FEATURE_BROWSER_EMULATION under HKCU, named after the program file); without it pages fall
// back to the oldest mode. Call before the first control is made.
void SetDocumentMode();

// The value the program writes, and where.
inline constexpr unsigned long kBrowserEmulationMode = 11001;  // the newest engine, edge mode
inline constexpr const wchar_t* kBrowserEmulationKey =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";

}  // namespace tavrel::win32
