#include "gtk/GtkNavigationRequest.h"

#include <string>

#include "gtk/GLibHandles.h"
#include "platform/WebAddress.h"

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

}  // namespace

NavigationRequestPtr KeepRequest(WebKitURIRequest* request) {
  return std::make_shared<NavigationRequest>(request);
}

void LoadRequest(WebKitWebView* view, const std::string& url, const NavigationRequestPtr& request) {
  const auto* kept = dynamic_cast<const NavigationRequest*>(request.get());
  if (kept) {
    // The same request object carries the page's method, body and headers. The engine reads its
    // new address as Latin-1 text.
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
