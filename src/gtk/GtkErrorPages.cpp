#include "gtk/GtkErrorPages.h"

namespace tavrel::gtk {

namespace {

std::string EscapeHtml(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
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
