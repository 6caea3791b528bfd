// Checks the artwork as the program gets it: from the linked resource bundle, at the sizes given on
// the command line (path width height ...), with the see-through and opaque parts the windows
// rely on, in the designed pictures and in their renderings at twice the size ("...@2x.png").
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char* kBackground = "/tavrel/enter/background.png";
constexpr std::string_view kDouble = "@2x";

// The designed picture's path and the scale of the rendering at path.
std::pair<std::string, int> Designed(const std::string& path) {
  const std::string::size_type at = path.rfind(kDouble);
  if (at != std::string::npos && path.compare(at + kDouble.size(), std::string::npos, ".png") == 0)
    return {path.substr(0, at) + ".png", 2};
  return {path, 1};
}

struct Point {
  int x, y;
};
struct Rect {
  int x, y, w, h;
};

// The launcher's shape: its corners are see-through, and the picture is opaque under the browser
// panel, the buttons, the hidden version label and a few spots of the frame.
const Point kClearSpots[] = {{2, 2}, {1110, 2}, {2, 688}, {1110, 688}};
const Point kSolidSpots[] = {{400, 100}, {700, 600}, {200, 345}, {1000, 345}, {971, 582}};
const Rect kSolidAreas[] = {
    {370, 195, 675, 360},                                            // browser panel
    {448, 119, 130, 60},  {594, 119, 130, 60}, {741, 119, 130, 60},  // link buttons
    {888, 120, 130, 60},  {1050, 60, 36, 36},                        // forum, close
    {971, 582, 64, 13},                                              // version label
};

int failures = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "FAIL: %s\n", what.c_str());
  ++failures;
}

struct Picture {
  GdkPixbuf* pixbuf = nullptr;
  [[nodiscard]] int Alpha(int x, int y) const {
    if (!gdk_pixbuf_get_has_alpha(pixbuf))
      return 255;
    const guchar* row = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
    return row[x * gdk_pixbuf_get_n_channels(pixbuf) + 3];
  }
  [[nodiscard]] std::string Bytes() const {
    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    const int n = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    std::string out;
    for (int y = 0; y < h; ++y) {
      out.append(reinterpret_cast<const char*>(gdk_pixbuf_get_pixels(pixbuf) + y * stride),
                 static_cast<size_t>(w * n));
    }
    return out;
  }
};

// path is a designed picture's path.
bool IsSkin(std::string_view path) {
  for (std::string_view state : {"-normal.png", "-over.png", "-down.png"}) {
    if (path.ends_with(state))
      return true;
  }
  return path.ends_with("/titlebar.png");
}

void CheckOpaque(const std::string& path, const Picture& p) {
  const int w = gdk_pixbuf_get_width(p.pixbuf);
  const int h = gdk_pixbuf_get_height(p.pixbuf);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (p.Alpha(x, y) != 255) {
        Fail(path + ": see-through pixel at " + std::to_string(x) + "," + std::to_string(y));
        return;
      }
    }
  }
}

// The designed spots, in a rendering at scale: a designed pixel covers scale x scale of its pixels.
void CheckBackground(const std::string& path, const Picture& p, int scale) {
  const int w = gdk_pixbuf_get_width(p.pixbuf);
  const int h = gdk_pixbuf_get_height(p.pixbuf);
  auto where = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
  auto alpha_all = [&](int x, int y, int want) {
    for (int dy = 0; dy < scale; ++dy) {
      for (int dx = 0; dx < scale; ++dx) {
        if (p.Alpha(x * scale + dx, y * scale + dy) != want)
          return false;
      }
    }
    return true;
  };
  // The window's shape follows the alpha, so half-covered pixels would make its edge uncertain.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int a = p.Alpha(x, y);
      if (a != 0 && a != 255) {
        Fail(path + ": partly see-through pixel at " + where(x, y));
        return;
      }
    }
  }
  for (const Point& s : kClearSpots) {
    if (!alpha_all(s.x, s.y, 0))
      Fail(path + ": opaque at designed " + where(s.x, s.y));
  }
  for (const Point& s : kSolidSpots) {
    if (!alpha_all(s.x, s.y, 255)) {
      Fail(path + ": see-through at designed " + where(s.x, s.y));
    }
  }
  for (const Rect& r : kSolidAreas) {
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        if (!alpha_all(x, y, 255)) {
          Fail(path + ": see-through under a control at designed " + where(x, y));
          y = r.y + r.h;
          break;
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (argc - 1) % 3 != 0) {
    std::fprintf(stderr, "usage: %s RESOURCE WIDTH HEIGHT [RESOURCE WIDTH HEIGHT ...]\n", argv[0]);
    return 2;
  }
  std::map<std::string, Picture> pictures;
  for (int i = 1; i + 2 < argc; i += 3) {
    const std::string path = argv[i];
    const int width = std::atoi(argv[i + 1]);
    const int height = std::atoi(argv[i + 2]);
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_resource(path.c_str(), &error);
    if (pixbuf == nullptr) {
      Fail(path + ": " + (error != nullptr ? error->message : "cannot be loaded"));
      g_clear_error(&error);
      continue;
    }
    Picture p{pixbuf};
    pictures[path] = p;
    if (gdk_pixbuf_get_width(pixbuf) != width || gdk_pixbuf_get_height(pixbuf) != height) {
      Fail(path + ": " + std::to_string(gdk_pixbuf_get_width(pixbuf)) + " x " +
           std::to_string(gdk_pixbuf_get_height(pixbuf)) + ", designed " + std::to_string(width) +
           " x " + std::to_string(height));
      continue;
    }
    const auto [designed, scale] = Designed(path);
    if (IsSkin(designed))
      CheckOpaque(path, p);
    if (designed == kBackground)
      CheckBackground(path, p, scale);
  }
  if (pictures.find(kBackground) == pictures.end())
    Fail(std::string(kBackground) + " not listed");

  // Each rendering at twice the size has the designed picture's outline: the windows take their
  // shape from the picture they draw, so a pixel must not change sides between the two.
  for (const auto& [path, p] : pictures) {
    const auto [designed, scale] = Designed(path);
    const auto one = pictures.find(designed);
    if (scale == 1 || one == pictures.end() || !gdk_pixbuf_get_has_alpha(one->second.pixbuf))
      continue;
    const int w = gdk_pixbuf_get_width(one->second.pixbuf);
    const int h = gdk_pixbuf_get_height(one->second.pixbuf);
    int differing = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool solid = one->second.Alpha(x, y) > 127;
        for (int d = 0; d < scale * scale; ++d) {
          if ((p.Alpha(x * scale + d % scale, y * scale + d / scale) > 127) != solid)
            ++differing;
        }
      }
    }
    // Anti-aliased edges of a small picture may fall either way by a pixel; a shifted or
    // missing part changes far more.
    if (differing > (w + h) * scale * 2)
      Fail(path + ": " + std::to_string(differing) + " pixels change sides against " + designed);
  }

  // A button's three skins must look different from each other.
  for (const auto& [path, p] : pictures) {
    for (const std::string suffix : {"-normal.png", "-normal@2x.png"}) {
      if (!path.ends_with(suffix))
        continue;
      const std::string stem = path.substr(0, path.size() - suffix.size());
      const std::string end = suffix.substr(std::string_view("-normal").size());
      const std::string normal = p.Bytes();
      for (const std::string state : {"-over", "-down"}) {
        auto other = pictures.find(stem + state + end);
        if (other == pictures.end()) {
          Fail(stem + state + end + " missing");
        } else if (other->second.Bytes() == normal) {
          Fail(stem + state + end + " looks the same as " + path);
        }
      }
      auto over = pictures.find(stem + "-over" + end);
      auto down = pictures.find(stem + "-down" + end);
      if (over != pictures.end() && down != pictures.end() &&
          over->second.Bytes() == down->second.Bytes()) {
        Fail(stem + "-down" + end + " looks the same as " + stem + "-over" + end);
      }
    }
  }

  for (auto& [path, p] : pictures)
    g_object_unref(p.pixbuf);
  std::printf("%zu pictures checked, %d problems\n", pictures.size(), failures);
  return failures == 0 ? 0 : 1;
}
