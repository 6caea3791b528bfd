#include "gtk/GtkCommon.h"

#include <cstdio>
#include <map>

#include "gtk/GLibHandles.h"
#include "gtk/GtkToolkit.h"
#include "platform/Application.h"

namespace tavrel::gtk {

std::string CssColor(TColor color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(color & 0xFFFFFF));
  return text;
}

GdkPixbuf* LoadPicture(const std::string& resource) {
  static std::map<std::string, GdkPixbuf*> pictures;
  if (resource.empty())
    return nullptr;
  auto found = pictures.find(resource);
  if (found != pictures.end())
    return found->second;
  // A missing picture is drawn as nothing.
  ErrorHolder error;
  GdkPixbuf* picture = gdk_pixbuf_new_from_resource(resource.c_str(), error.Out());
  pictures.emplace(resource, picture);
  return picture;
}

void SetWidgetCss(GtkWidget* widget, const std::string& css) {
  static constexpr const char* kProviderKey = "tavrel-css";
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  if (auto* old =
          static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(widget), kProviderKey))) {
    gtk_style_context_remove_provider(context, old);
  }
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(widget), kProviderKey, provider, g_object_unref);
}

void ReportCallbackError(const std::exception_ptr& error) noexcept {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
      std::fprintf(stderr, "tavrel: %s\n", thrown.what());
    } catch (...) {
      std::fprintf(stderr, "tavrel: an error without a message\n");
    }
    auto* text = new std::string(ErrorDisplayText(error));
    // Not from inside the callback: a modal dialog there would run a main loop inside a draw or
    // a policy decision.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
          ShowErrorDialog(*static_cast<std::string*>(data));
          return G_SOURCE_REMOVE;
        },
        text, [](gpointer data) { delete static_cast<std::string*>(data); });
  } catch (...) {
  }
}

}  // namespace tavrel::gtk
