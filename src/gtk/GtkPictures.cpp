#include "gtk/GtkPictures.h"

#include <map>
#include <string>
#include <vector>

#include "gtk/GLibHandles.h"
#include "gtk/GtkCommon.h"

namespace tavrel::gtk {

namespace {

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

}  // namespace

cairo_region_t* ImageMask(const TImage& image) {
  static std::map<std::string, cairo_region_t*> masks;
  const TBitmap& picture = image.Picture();
  const std::string key = picture.Resource + (image.Stretch ? "@stretch " : "@") +
                          std::to_string(image.Width()) + "x" + std::to_string(image.Height());
  auto found = masks.find(key);
  if (found == masks.end()) {
    cairo_region_t* mask = nullptr;
    if (GdkPixbuf* pixbuf = LoadPicture(picture.Resource)) {
      if (image.Stretch && image.Width() > 0 && image.Height() > 0 &&
          (gdk_pixbuf_get_width(pixbuf) != image.Width() ||
           gdk_pixbuf_get_height(pixbuf) != image.Height())) {
        const ObjectPtr<GdkPixbuf> scaled(
            gdk_pixbuf_scale_simple(pixbuf, image.Width(), image.Height(), GDK_INTERP_NEAREST));
        mask = OpaqueRegion(scaled.get());
      } else {
        mask = OpaqueRegion(pixbuf);
      }
    } else {
      mask = cairo_region_create();
    }
    found = masks.emplace(key, mask).first;
  }
  return cairo_region_copy(found->second);
}

void PaintPicture(cairo_t* cr, const TBitmap& bitmap) {
  if (bitmap.Empty())
    return;
  GdkPixbuf* pixbuf = LoadPicture(bitmap.Resource);
  if (!pixbuf)
    return;
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, bitmap.Width, bitmap.Height);
  cairo_clip(cr);
  gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace tavrel::gtk
