// A navigation's request as the WebBrowser control reported it in BeforeNavigate2: its flags,
// POST data and headers, copied so that they outlive the event and can be handed unchanged to
// another control's Navigate.
#pragma once

// The platform layer's headers before the Windows ones (see Win32Compat.h).
#include "win32/Win32Backend.h"

#include <string>

namespace tavrel::win32 {

// The text an event argument holds, through the references the control wraps it in; empty when
// it holds none.
[[nodiscard]] std::string TextOf(const VARIANT* value);

class Win32NavigationRequest final : public TNavigationRequest {
 public:
  Win32NavigationRequest(const VARIANT* flags, const VARIANT* post_data, const VARIANT* headers);
  Win32NavigationRequest(const Win32NavigationRequest&) = delete;
  Win32NavigationRequest& operator=(const Win32NavigationRequest&) = delete;

  Variant Flags;
  Variant PostData;  // the body's bytes (VT_ARRAY | VT_UI1), or empty
  Variant Headers;

 private:
  static void Keep(Variant& kept, const VARIANT* value);
};

}  // namespace tavrel::win32
