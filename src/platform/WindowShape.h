// The shape of a see-through form: the opaque pixels of its pictures as they are drawn, and the
// rectangles of its other controls. Backends decode the pictures and turn the rectangles into
// their toolkit's region; which pixels belong to the window is decided here, the same for every
// backend. UI thread only.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Controls.h"

namespace tavrel {

// A decoded picture: 4 bytes a pixel with the alpha last (RGBA or BGRA, straight or
// premultiplied), rows Stride bytes apart. Without an alpha channel every pixel is opaque.
struct PixelRows {
  const std::uint8_t* Data = nullptr;
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  bool HasAlpha = true;
};

// A pixel belongs to the shape when its alpha is above this: half covered or more.
inline constexpr std::uint8_t kSeeThroughAlpha = 127;

// The opaque pixels of the picture drawn at width x height pixels (enlarged or shrunk to that
// by the nearest pixel where it differs from the picture's own size): one rectangle per run of
// opaque pixels in a row, rows top to bottom; the whole area for a picture without alpha.
[[nodiscard]] std::vector<TRect> OpaqueRuns(const PixelRows& picture, int width, int height);

// The backend's pictures as the shape needs them.
class ShapePictures {
 public:
  struct Drawn {
    PixelRows Pixels;  // what is drawn on a screen of the scale asked for
    int DesignedWidth = 0;
    int DesignedHeight = 0;
  };
  virtual ~ShapePictures() = default;
  // The pixels drawn for a resource on a screen of that scale factor (a rendering at a larger
  // size where the backend has one, else the designed picture), which stay valid for the run;
  // nullopt when the program has no such picture, which is then drawn as nothing.
  [[nodiscard]] virtual std::optional<Drawn> PictureAt(const std::string& resource, int scale) = 0;
};

// The opaque part of image controls as drawn on a screen of a scale factor, kept per picture, size
// and scale: the artwork never changes during a run.
class PictureShapes {
 public:
  explicit PictureShapes(ShapePictures& pictures) : pictures_(pictures) {}

  // In the screen's pixels from the control's top-left corner, not yet cut to its bounds. The
  // picture is drawn at its designed size, or stretched to the control's where it says so; at a
  // scale factor the shape follows the pixels drawn at that scale, not the designed ones.
  [[nodiscard]] const std::vector<TRect>& Of(const TImage& image, int scale);

 private:
  struct Key {
    std::string Resource;
    bool Stretch;
    int Width;
    int Height;
    int Scale;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  ShapePictures& pictures_;
  std::map<Key, std::vector<TRect>> kept_;
};

// The shape of a see-through form on a screen of that scale factor, in its pixels from the
// client area's top-left corner: each visible child's rectangle, a picture's only where it is
// opaque, each cut to the child's bounds, all cut to the client area. The rectangles do not
// overlap and come in bands (top to bottom, each band's left to right, as X11 and GDI keep
// regions), so a toolkit takes them as a region as they are.
[[nodiscard]] std::vector<TRect> FormShape(const TForm& form, int scale, PictureShapes& pictures);

}  // namespace tavrel
