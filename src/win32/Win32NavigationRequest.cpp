// A navigation's request as the WebBrowser control reported it (Win32NavigationRequest.h), and
// what the program reads of it: the POST body's bytes and the extra headers.
#include "win32/Win32NavigationRequest.h"

#include "win32/Win32Browser.h"

namespace tavrel::win32 {

namespace {

// The value an event argument refers to: the control passes some arguments by reference to a
// variant that is itself a reference (PostData, Headers), so every level is followed.
const VARIANT* Innermost(const VARIANT* value) {
  for (int level = 0; value && value->vt == (VT_BYREF | VT_VARIANT) && level < 8; ++level)
    value = value->pvarVal;
  return value;
}

}  // namespace

std::string TextOf(const VARIANT* value) {
  const VARIANT* v = Innermost(value);
  if (v && v->vt == VT_BSTR && v->bstrVal)
    return Utf8({v->bstrVal, SysStringLen(v->bstrVal)});
  return {};
}

Win32NavigationRequest::Win32NavigationRequest(const VARIANT* flags, const VARIANT* post_data,
                                               const VARIANT* headers) {
  Keep(Flags, flags);
  Keep(PostData, post_data);
  Keep(Headers, headers);
}

void Win32NavigationRequest::Keep(Variant& kept, const VARIANT* value) {
  if (const VARIANT* v = Innermost(value))
    VariantCopyInd(kept.Get(), const_cast<VARIANT*>(v));
}

std::string RequestPostData(const NavigationRequestPtr& request) {
  const auto* kept = dynamic_cast<const Win32NavigationRequest*>(request.get());
  if (!kept || kept->PostData->vt != (VT_ARRAY | VT_UI1) || !kept->PostData->parray)
    return {};
  SAFEARRAY* bytes = kept->PostData->parray;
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
  return kept ? TextOf(kept->Headers.Get()) : std::string{};
}

}  // namespace tavrel::win32
