// The build's artwork as the tests compare it with the screen: a picture read from the build's
// artwork folder, and how many of its opaque pixels a screenshot shows otherwise.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "harness/XSession.h"
#include "platform/Grain.h"

namespace tavrel::e2e {

// A picture the build rendered, read from the build's artwork folder, as the program draws it: with
// the grain the build leaves out of a picture laid over it again.
struct Picture {
  explicit Picture(const std::string& path)
      : pixbuf(gdk_pixbuf_new_from_file((std::string{TAVREL_E2E_ART_DIR} + "/" + path).c_str(),
                                        nullptr)) {
    WithGrain(path);
  }
  ~Picture() {
    if (pixbuf) {
      g_object_unref(pixbuf);
    }
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  [[nodiscard]] int Width() const { return gdk_pixbuf_get_width(pixbuf); }
  [[nodiscard]] int Height() const { return gdk_pixbuf_get_height(pixbuf); }
  [[nodiscard]] const guchar* At(int x, int y) const {
    return gdk_pixbuf_read_pixels(pixbuf) +
           static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(pixbuf) +
           static_cast<std::ptrdiff_t>(x) * gdk_pixbuf_get_n_channels(pixbuf);
  }
  [[nodiscard]] int Alpha(int x, int y) const {
    return gdk_pixbuf_get_has_alpha(pixbuf) ? At(x, y)[3] : 255;
  }
  [[nodiscard]] Rgb Colour(int x, int y) const {
    const guchar* p = At(x, y);
    return {p[0], p[1], p[2]};
  }

  GdkPixbuf* pixbuf;

 private:
  void WithGrain(const std::string& path) {
    const std::optional<GrainResources> names = GrainResourcesOf("/" + path);
    if (!pixbuf || !names || gdk_pixbuf_get_n_channels(pixbuf) != 4) {
      return;
    }
    const std::string folder = TAVREL_E2E_ART_DIR;
    gchar* text = nullptr;
    gsize size = 0;
    if (!g_file_get_contents((folder + names->Look).c_str(), &text, &size, nullptr)) {
      return;
    }
    const std::optional<GrainLook> look = ParseGrainLook(std::string_view(text, size));
    g_free(text);
    GdkPixbuf* cover = gdk_pixbuf_new_from_file((folder + names->Cover).c_str(), nullptr);
    if (look && cover && gdk_pixbuf_get_n_channels(cover) == 4) {
      LayGrain(*look,
               {gdk_pixbuf_read_pixels(cover), gdk_pixbuf_get_width(cover),
                gdk_pixbuf_get_height(cover), gdk_pixbuf_get_rowstride(cover)},
               names->Scale,
               {gdk_pixbuf_get_pixels(pixbuf), Width(), Height(), gdk_pixbuf_get_rowstride(pixbuf),
                kRgbaStraight});
    }
    if (cover) {
      g_object_unref(cover);
    }
  }
};

// How many opaque pixels of the picture differ from the shot's where the picture's top-left
// corner lies at (left, top) of the shot; one outside the shot counts as differing.
[[nodiscard]] inline int DifferingPixels(const Picture& art, const Image& shot, int left, int top) {
  int differing = 0;
  for (int y = 0; y < art.Height(); ++y) {
    for (int x = 0; x < art.Width(); ++x) {
      if (art.Alpha(x, y) != 255) {
        continue;
      }
      const int sx = left + x;
      const int sy = top + y;
      const bool inside = sx >= 0 && sy >= 0 && sx < shot.Width && sy < shot.Height;
      differing += inside && shot.At(sx, sy) == art.Colour(x, y) ? 0 : 1;
    }
  }
  return differing;
}

// Where the picture shows whole in the shot: the top-left corner of its first such place.
[[nodiscard]] inline std::optional<Point> FindPicture(const Picture& art, const Image& shot) {
  for (int top = 0; top + art.Height() <= shot.Height; ++top) {
    for (int left = 0; left + art.Width() <= shot.Width; ++left) {
      if (DifferingPixels(art, shot, left, top) == 0) {
        return Point{left, top};
      }
    }
  }
  return std::nullopt;
}

}  // namespace tavrel::e2e
