#include "gtk/GtkErrorPages.h"

#include "gtk/GLibHandles.h"

namespace tavrel::gtk {

namespace {

// Text for an HTML page, in its body or an attribute. The markup escaper needs valid UTF-8, which
// an address or an error message from outside need not be.
std::string EscapeHtml(const std::string& text) {
  const OwnedString valid(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
  const OwnedString escaped(g_markup_escape_text(valid.get(), -1));
  return escaped.get();
}

}  // namespace

std::string ErrorPage(const std::string& uri, const std::string& reason) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + EscapeHtml(uri) +
         "</title></head><body style=\"font-family: sans-serif; color: #cccccc; "
         "background-color: #0e0905\"><p>" +
         EscapeHtml(uri) + "</p><p>" + EscapeHtml(reason) + "</p></body></html>";
}

std::string StoppedPage(const std::string& uri, WebKitWebProcessTerminationReason reason) {
  const char* what = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                         ? "The page used too much memory and was stopped."
                         : "The page stopped working.";
  return ErrorPage(uri, what);
}

}  // namespace tavrel::gtk
