#include "gtk/GtkPictures.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtk/GLibHandles.h"
#include "gtk/GtkCommon.h"

namespace tavrel::gtk {

namespace {

// The build's name for a picture rendered at twice the size: "/tavrel/a/b.png" ->
// "/tavrel/a/b@2x.png".
std::string DoubledResource(const std::string& resource) {
  const std::string::size_type dot = resource.rfind('.');
  if (dot == std::string::npos || resource.find('/', dot) != std::string::npos)
    return resource + "@2x";
  return resource.substr(0, dot) + "@2x" + resource.substr(dot);
}

// The pixels of the picture drawn at scale, and how many pixels it holds per designed pixel.
std::pair<GdkPixbuf*, int> RenderingAt(const std::string& resource, int scale) {
  if (scale >= 2) {
    if (GdkPixbuf* doubled = LoadPicture(DoubledResource(resource)))
      return {doubled, 2};
  }
  return {LoadPicture(resource), 1};
}

// The pictures as drawn on the screen, for the shape of see-through windows.
class DrawnPictures final : public ShapePictures {
 public:
  std::optional<Drawn> PictureAt(const std::string& resource, int scale) override {
    GdkPixbuf* designed = LoadPicture(resource);
    GdkPixbuf* drawn = RenderingAt(resource, scale).first;
    if (!designed || !drawn)
      return std::nullopt;
    // Pixbufs hold 8 bits a sample; with alpha, four samples a pixel, the alpha last.
    const bool has_alpha = gdk_pixbuf_get_has_alpha(drawn) &&
                           gdk_pixbuf_get_n_channels(drawn) == 4 &&
                           gdk_pixbuf_get_bits_per_sample(drawn) == 8;
    return Drawn{{gdk_pixbuf_read_pixels(drawn), gdk_pixbuf_get_width(drawn),
                  gdk_pixbuf_get_height(drawn), gdk_pixbuf_get_rowstride(drawn), has_alpha},
                 gdk_pixbuf_get_width(designed),
                 gdk_pixbuf_get_height(designed)};
  }
};

// "/tavrel/game/tray.png" -> "/tavrel/sizes/game/tray/", where the build puts the sizes it made.
std::string SizesFolder(const std::string& resource) {
  constexpr std::string_view kRoot = "/tavrel/";
  if (resource.rfind(kRoot, 0) != 0)
    return {};
  std::string rest = resource.substr(kRoot.size());
  const std::string::size_type dot = rest.rfind('.');
  if (dot != std::string::npos)
    rest.erase(dot);
  return std::string(kRoot) + "sizes/" + rest + "/";
}

// The resources of every size the build rendered the picture at; none where it made no such set.
std::vector<std::string> SizeResources(const std::string& resource) {
  std::vector<std::string> resources;
  const std::string folder = SizesFolder(resource);
  if (folder.empty())
    return resources;
  const StrvPtr names(
      g_resources_enumerate_children(folder.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  for (gchar** name = names.get(); name && *name; ++name)
    resources.push_back(folder + *name);
  return resources;
}

}  // namespace

cairo_surface_t* PictureSurface(const std::string& resource, int scale) {
  static std::map<std::pair<std::string, int>, cairo_surface_t*> surfaces;
  if (resource.empty())
    return nullptr;
  const auto key = std::make_pair(resource, std::max(scale, 1));
  auto found = surfaces.find(key);
  if (found == surfaces.end()) {
    const auto [pixbuf, pixels_per_unit] = RenderingAt(resource, scale);
    cairo_surface_t* surface =
        pixbuf ? gdk_cairo_surface_create_from_pixbuf(pixbuf, pixels_per_unit, nullptr) : nullptr;
    found = surfaces.emplace(key, surface).first;
  }
  return found->second;
}

PictureShapes& ScreenPictureShapes() {
  static DrawnPictures pictures;
  static PictureShapes shapes(pictures);
  return shapes;
}

void PaintPicture(cairo_t* cr, const TBitmap& bitmap, int scale) {
  if (bitmap.Empty())
    return;
  cairo_surface_t* surface = PictureSurface(bitmap.Resource, scale);
  if (!surface)
    return;
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, bitmap.Width, bitmap.Height);
  cairo_clip(cr);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

void StartLoadingPicturesDrawn(const std::vector<std::string>& pictures) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_monitor(display, 0) : nullptr;
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  std::vector<std::string> resources;
  for (const std::string& picture : pictures) {
    const std::vector<std::string> sizes = SizeResources(picture);
    if (!sizes.empty()) {
      resources.insert(resources.end(), sizes.begin(), sizes.end());
      continue;
    }
    // The designed picture gives the shape its size even where the doubled one is drawn.
    if (scale >= 2)
      resources.push_back(DoubledResource(picture));
    resources.push_back(picture);
  }
  StartLoadingPictures(std::move(resources));
}

const std::vector<GdkPixbuf*>& PictureSizes(const std::string& resource) {
  static std::map<std::string, std::vector<GdkPixbuf*>> sets;
  auto found = sets.find(resource);
  if (found != sets.end())
    return found->second;
  std::vector<GdkPixbuf*> sizes;
  for (const std::string& size : SizeResources(resource)) {
    if (GdkPixbuf* picture = LoadPicture(size))
      sizes.push_back(picture);
  }
  std::sort(sizes.begin(), sizes.end(), [](GdkPixbuf* a, GdkPixbuf* b) {
    return gdk_pixbuf_get_width(a) < gdk_pixbuf_get_width(b);
  });
  return sets.emplace(resource, std::move(sizes)).first->second;
}

}  // namespace tavrel::gtk
