// One WebBrowser control in a window of the program's: embedded through OLE with the container of
// Win32BrowserSite.h, its events handed to whoever hosts it, under the page rules of
// Win32PageGuard.h. Windows its page opens are the program's own (Win32ScriptWindow.cpp), within
// the rules' limit; the keys it may act on are the platform layer's. UI thread only.
#pragma once

// The platform layer's headers before the Windows ones (see Win32Compat.h).
#include "win32/Win32Backend.h"

#include <exdisp.h>

#include "win32/Win32BrowserSite.h"
#include "win32/Win32PageGuard.h"

namespace tavrel::win32 {

// What the host of an embedded control hears of it.
class BrowserEvents {
 public:
  // The control's events but those that open windows, by dispatch id.
  virtual void Event(DISPID id, DISPPARAMS* params) = 0;
  // The page asks for its menu; true when the host handled it.
  virtual bool ContextMenu(const POINT* at) = 0;

 protected:
  ~BrowserEvents() = default;
};

class EmbeddedBrowser final : public BrowserHost {
 public:
  // The control fills host, which must outlive it.
  EmbeddedBrowser(HWND host, BrowserEvents& events);
  ~EmbeddedBrowser();
  EmbeddedBrowser(const EmbeddedBrowser&) = delete;
  EmbeddedBrowser& operator=(const EmbeddedBrowser&) = delete;

  // The control's automation interface; null when the system could not make the control.
  [[nodiscard]] IWebBrowser2* Web() const { return web_.Get(); }
  // Whether an event's pDisp is this control's top-level document rather than a frame.
  [[nodiscard]] bool IsTop(const VARIANT* disp) const;
  // The control follows its window's size.
  void Fit();

  // A key message for the page, if it is the page's to have: its accelerators, tab navigation
  // and editing keys. True when the control used it.
  bool TranslateAccelerator(MSG& msg);
  // A message the loop takes from the queue, before it is dispatched.
  void Input(const MSG& msg) { guard_.Input(msg); }

  // The sink the control raises its events on, and the container it asks; for tests.
  [[nodiscard]] IDispatch* EventSink() { return &sink_; }
  [[nodiscard]] IOleClientSite* Site() { return &site_; }

  // BrowserHost
  [[nodiscard]] HWND Host() const override { return host_; }
  bool ContextMenu(const POINT* at) override { return events_.ContextMenu(at); }
  void Event(DISPID id, DISPPARAMS* params) override;
  [[nodiscard]] bool KeyForPage(const MSG& msg) const override;
  bool AnswerMessage(UINT type, LRESULT& result) override;
  bool MayPrint() override { return guard_.MayPrint(); }
  bool MayDownload(const std::string& url, const std::string& redirect) override {
    return guard_.MayDownload(url, redirect);
  }

 private:
  void Embed();
  void NewWindow(DISPPARAMS* params);

  HWND host_;
  BrowserEvents& events_;
  PageGuard guard_;
  BrowserSite site_{*this};
  BrowserEventSink sink_{*this};
  ComPtr<IOleObject> ole_;
  ComPtr<IWebBrowser2> web_;
  ComPtr<IConnectionPoint> connection_;
  DWORD cookie_ = 0;
};

// A window of the program's own for a page that opened one; the new control's dispatch (a
// reference for the caller) or null when it could not be made.
[[nodiscard]] IDispatch* OpenScriptWindow();

// An event's argument by its place in the event's signature (the control passes them last
// first); null past the end.
[[nodiscard]] VARIANT* EventArgument(DISPPARAMS* params, UINT index);

}  // namespace tavrel::win32
