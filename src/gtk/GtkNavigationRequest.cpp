#include "gtk/GtkNavigationRequest.h"

#include <string>

#include "gtk/GLibHandles.h"

namespace tavrel::gtk {

namespace {

// The page's own request, kept past its policy decision so that another view can send it again
// with its method, body and headers.
class NavigationRequest final : public TNavigationRequest {
 public:
  explicit NavigationRequest(WebKitURIRequest* request)
      : request_(WEBKIT_URI_REQUEST(g_object_ref(request))) {}
  [[nodiscard]] WebKitURIRequest* Get() const { return request_.get(); }

 private:
  ObjectPtr<WebKitURIRequest> request_;
};

// The engine reads the new address of a request as Latin-1 text; UTF-8 text beyond ASCII must
// reach it percent-encoded, as its own parser encodes such text in an address.
std::string EncodeBeyondAscii(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

}  // namespace

NavigationRequestPtr KeepRequest(WebKitURIRequest* request) {
  return std::make_shared<NavigationRequest>(request);
}

void LoadRequest(WebKitWebView* view, const std::string& url, const NavigationRequestPtr& request) {
  const auto* kept = dynamic_cast<const NavigationRequest*>(request.get());
  if (kept) {
    // The same request object carries the page's method, body and headers.
    webkit_uri_request_set_uri(kept->Get(), EncodeBeyondAscii(url).c_str());
    webkit_web_view_load_request(view, kept->Get());
  } else {
    webkit_web_view_load_uri(view, url.c_str());
  }
}

bool SentWithBody(const NavigationRequestPtr& request) {
  const auto* kept = dynamic_cast<const NavigationRequest*>(request.get());
  if (!kept)
    return false;
  const gchar* method = webkit_uri_request_get_http_method(kept->Get());
  return method && g_ascii_strcasecmp(method, "POST") == 0;
}

}  // namespace tavrel::gtk
