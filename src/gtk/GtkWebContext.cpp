#include "gtk/GtkWebContext.h"

#include <utility>

#include "gtk/GLibHandles.h"
#include "platform/Controls.h"

namespace tavrel::gtk {

WebKitWebContext* SharedWebContext() {
  static WebKitWebContext* const context = [] {
    const OwnedString data{g_build_filename(g_get_user_data_dir(), "tavrel", nullptr)};
    const OwnedString cache{g_build_filename(g_get_user_cache_dir(), "tavrel", nullptr)};
    const ObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.get(), "base-cache-directory", cache.get(), nullptr));
    WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager.get());
    const OwnedString cookies{g_build_filename(data.get(), "cookies.sqlite", nullptr)};
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(made),
                                                 cookies.get(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return made;
  }();
  return context;
}

namespace {

// The views are made on this one's web process, so that both windows cost one process and its
// start-up once: the warm-up view while its process lives, else the first view still alive.
GtkWidget* g_process_anchor = nullptr;
GtkWidget* g_warm_view = nullptr;

// The warm-up view's process died: later views start a process of their own again.
void OnWarmProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) {
  if (g_process_anchor == g_warm_view)
    g_process_anchor = nullptr;
  g_signal_handlers_disconnect_by_func(
      g_warm_view, reinterpret_cast<gpointer>(OnWarmProcessTerminated), nullptr);
  g_idle_add(
      [](gpointer view) -> gboolean {
        g_object_unref(view);
        return G_SOURCE_REMOVE;
      },
      std::exchange(g_warm_view, nullptr));
}

}  // namespace

void WarmUpWebProcess() {
  if (g_process_anchor)
    return;
  g_warm_view = webkit_web_view_new_with_context(SharedWebContext());
  g_object_ref_sink(g_warm_view);
  g_process_anchor = g_warm_view;
  g_signal_connect(g_warm_view, "web-process-terminated", G_CALLBACK(OnWarmProcessTerminated),
                   nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(g_warm_view), kBlankPage);
}

GtkWidget* NewViewOnSharedProcess() {
  if (g_process_anchor)
    return webkit_web_view_new_with_related_view(WEBKIT_WEB_VIEW(g_process_anchor));
  GtkWidget* view = webkit_web_view_new_with_context(SharedWebContext());
  g_process_anchor = view;
  return view;
}

void ForgetProcessView(GtkWidget* view) {
  if (g_process_anchor == view)
    g_process_anchor = nullptr;
}

void HandOverProcessView(GtkWidget* view, GtkWidget* successor) {
  if (g_process_anchor == view)
    g_process_anchor = successor;
}

}  // namespace tavrel::gtk
