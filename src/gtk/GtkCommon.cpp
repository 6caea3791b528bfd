#include "gtk/GtkCommon.h"

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "gtk/GLibHandles.h"
#include "gtk/GtkToolkit.h"
#include "platform/Application.h"
#include "platform/Grain.h"

namespace tavrel::gtk {

namespace {

// The grain the build left out of a picture, laid over it again where the bundle holds one; a
// picture without it is drawn as it is.
GdkPixbuf* WithGrain(GdkPixbuf* picture, const std::string& resource) {
  const std::optional<GrainResources> names = GrainResourcesOf(resource);
  if (!names)
    return picture;
  const std::unique_ptr<GBytes, decltype(&g_bytes_unref)> text(
      g_resources_lookup_data(names->Look.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr),
      &g_bytes_unref);
  if (!text)
    return picture;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(text.get(), &size));
  const std::optional<GrainLook> look = ParseGrainLook(std::string_view(data, size));
  const ObjectPtr<GdkPixbuf> cover(gdk_pixbuf_new_from_resource(names->Cover.c_str(), nullptr));
  if (!look || !cover || gdk_pixbuf_get_n_channels(cover.get()) != 4 ||
      gdk_pixbuf_get_bits_per_sample(picture) != 8)
    return picture;
  if (!gdk_pixbuf_get_has_alpha(picture)) {
    GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(picture, FALSE, 0, 0, 0);
    g_object_unref(picture);
    picture = with_alpha;
  }
  LayGrain(*look,
           {gdk_pixbuf_read_pixels(cover.get()), gdk_pixbuf_get_width(cover.get()),
            gdk_pixbuf_get_height(cover.get()), gdk_pixbuf_get_rowstride(cover.get())},
           names->Scale,
           {gdk_pixbuf_get_pixels(picture), gdk_pixbuf_get_width(picture),
            gdk_pixbuf_get_height(picture), gdk_pixbuf_get_rowstride(picture), kRgbaStraight});
  return picture;
}

GdkPixbuf* DecodePicture(const std::string& resource) {
  ErrorHolder error;
  GdkPixbuf* picture = gdk_pixbuf_new_from_resource(resource.c_str(), error.Out());
  return picture ? WithGrain(picture, resource) : nullptr;
}

// The pictures StartLoadingPictures decodes: those still to come, and those done that LoadPicture
// has not yet taken.
struct PictureLoads {
  std::mutex Lock;
  std::condition_variable Done;
  std::set<std::string> Pending;
  std::map<std::string, GdkPixbuf*> Decoded;
};

std::shared_ptr<PictureLoads>& Loads() {
  static std::shared_ptr<PictureLoads> loads;
  return loads;
}

// The picture decoded on the loading thread, once it is done; false when that thread was never
// asked for it.
bool TakeLoaded(const std::string& resource, GdkPixbuf*& picture) {
  const std::shared_ptr<PictureLoads>& loads = Loads();
  if (!loads)
    return false;
  std::unique_lock lock(loads->Lock);
  loads->Done.wait(lock, [&] { return loads->Pending.count(resource) == 0; });
  const auto found = loads->Decoded.find(resource);
  if (found == loads->Decoded.end())
    return false;
  picture = found->second;
  loads->Decoded.erase(found);
  return true;
}

}  // namespace

void StartLoadingPictures(std::vector<std::string> resources) {
  if (Loads())
    return;
  auto loads = std::make_shared<PictureLoads>();
  loads->Pending.insert(resources.begin(), resources.end());
  try {
    std::thread([loads, resources = std::move(resources)] {
      for (const std::string& resource : resources) {
        GdkPixbuf* picture = DecodePicture(resource);
        const std::lock_guard lock(loads->Lock);
        if (loads->Pending.erase(resource) == 0) {
          // Named twice: decoded once.
          if (picture)
            g_object_unref(picture);
          continue;
        }
        loads->Decoded.emplace(resource, picture);
        loads->Done.notify_all();
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: each picture is decoded when it is first drawn.
    return;
  }
  Loads() = std::move(loads);
}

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
  GdkPixbuf* picture = nullptr;
  if (!TakeLoaded(resource, picture))
    picture = DecodePicture(resource);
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
