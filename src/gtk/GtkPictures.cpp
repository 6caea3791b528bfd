#include "gtk/GtkPictures.h"

#include <algorithm>
#include <map>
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
std::pair<GdkPixbuf*, int> PictureAt(const std::string& resource, int scale) {
  if (scale >= 2) {
    if (GdkPixbuf* doubled = LoadPicture(DoubledResource(resource)))
      return {doubled, 2};
  }
  return {LoadPicture(resource), 1};
}

// Where a picture is opaque enough to be part of a shaped window, in the picture's own pixels.
cairo_region_t* OpaqueRegion(GdkPixbuf* picture) {
  const int width = gdk_pixbuf_get_width(picture);
  const int height = gdk_pixbuf_get_height(picture);
  if (!gdk_pixbuf_get_has_alpha(picture) || gdk_pixbuf_get_n_channels(picture) != 4 ||
      gdk_pixbuf_get_bits_per_sample(picture) != 8) {
    const cairo_rectangle_int_t all{0, 0, width, height};
    return cairo_region_create_rectangle(&all);
  }
  const guchar* pixels = gdk_pixbuf_read_pixels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  std::vector<cairo_rectangle_int_t> runs;
  for (int y = 0; y < height; ++y) {
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    int x = 0;
    while (x < width) {
      while (x < width && row[x * 4 + 3] <= 127)
        ++x;
      const int start = x;
      while (x < width && row[x * 4 + 3] > 127)
        ++x;
      if (x > start)
        runs.push_back({start, y, x - start, 1});
    }
  }
  return cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size()));
}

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

}  // namespace

cairo_surface_t* PictureSurface(const std::string& resource, int scale) {
  static std::map<std::pair<std::string, int>, cairo_surface_t*> surfaces;
  if (resource.empty())
    return nullptr;
  const auto key = std::make_pair(resource, std::max(scale, 1));
  auto found = surfaces.find(key);
  if (found == surfaces.end()) {
    const auto [pixbuf, pixels_per_unit] = PictureAt(resource, scale);
    cairo_surface_t* surface =
        pixbuf ? gdk_cairo_surface_create_from_pixbuf(pixbuf, pixels_per_unit, nullptr) : nullptr;
    found = surfaces.emplace(key, surface).first;
  }
  return found->second;
}

cairo_region_t* ImageMask(const TImage& image, int scale) {
  static std::map<std::string, cairo_region_t*> masks;
  scale = std::max(scale, 1);
  const TBitmap& picture = image.Picture();
  const std::string key = picture.Resource + (image.Stretch ? "@stretch " : "@") +
                          std::to_string(image.Width()) + "x" + std::to_string(image.Height()) +
                          "*" + std::to_string(scale);
  auto found = masks.find(key);
  if (found == masks.end()) {
    cairo_region_t* mask = nullptr;
    GdkPixbuf* designed = LoadPicture(picture.Resource);
    GdkPixbuf* drawn = PictureAt(picture.Resource, scale).first;
    if (designed && drawn) {
      // The shape follows the pixels that are drawn: the picture at the screen's scale, or the
      // designed one enlarged to it as the drawing enlarges it.
      int width = gdk_pixbuf_get_width(designed) * scale;
      int height = gdk_pixbuf_get_height(designed) * scale;
      if (image.Stretch && image.Width() > 0 && image.Height() > 0) {
        width = image.Width() * scale;
        height = image.Height() * scale;
      }
      if (gdk_pixbuf_get_width(drawn) != width || gdk_pixbuf_get_height(drawn) != height) {
        const ObjectPtr<GdkPixbuf> scaled(
            gdk_pixbuf_scale_simple(drawn, width, height, GDK_INTERP_NEAREST));
        mask = OpaqueRegion(scaled.get());
      } else {
        mask = OpaqueRegion(drawn);
      }
    } else {
      mask = cairo_region_create();
    }
    found = masks.emplace(key, mask).first;
  }
  return cairo_region_copy(found->second);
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

const std::vector<GdkPixbuf*>& PictureSizes(const std::string& resource) {
  static std::map<std::string, std::vector<GdkPixbuf*>> sets;
  auto found = sets.find(resource);
  if (found != sets.end())
    return found->second;
  std::vector<GdkPixbuf*> sizes;
  const std::string folder = SizesFolder(resource);
  if (!folder.empty()) {
    const StrvPtr names(
        g_resources_enumerate_children(folder.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    for (gchar** name = names.get(); name && *name; ++name) {
      if (GdkPixbuf* picture = LoadPicture(folder + *name))
        sizes.push_back(picture);
    }
  }
  std::sort(sizes.begin(), sizes.end(), [](GdkPixbuf* a, GdkPixbuf* b) {
    return gdk_pixbuf_get_width(a) < gdk_pixbuf_get_width(b);
  });
  return sets.emplace(resource, std::move(sizes)).first->second;
}

}  // namespace tavrel::gtk
