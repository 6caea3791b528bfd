// The grain of the launcher's background, laid over the picture when it is loaded instead of being
// stored in it: a fine noise makes a picture nearly incompressible, so the build renders the
// drawing without its grain layer and says how to draw the layer again (its noise, colour and
// strength, and how much of it shows through the layers above it). Both backends use this, so the
// grain is the same on every system and at every scale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The grain layer of a drawing: a fractal Perlin noise (the SVG turbulence started at 0) of which
// only the alpha channel counts, in one colour.
struct GrainLook {
  double BaseFrequency = 0;  // of the noise, per designed pixel
  int Octaves = 0;
  // The layer's colour, 0 to 1 in linear light, as the drawing's filter gives it.
  double Red = 0;
  double Green = 0;
  double Blue = 0;
  // The layer's alpha from the noise's alpha n (0 to 1): AlphaScale * n + AlphaOffset, cut to 0-1.
  double AlphaScale = 0;
  double AlphaOffset = 0;
};

// Reads the build's description of a grain: "grain <frequency> <octaves> <red> <green> <blue>
// <alpha scale> <alpha offset>" on one line. Nothing for any other text.
[[nodiscard]] std::optional<GrainLook> ParseGrainLook(std::string_view text);

// The resources that go with a picture's grain, by the build's names: "/tavrel/a/b.png" and its
// rendering at twice the size "/tavrel/a/b@2x.png" share "/tavrel/a/b.grain" (the look) and
// "/tavrel/a/b.cover.png" (at the designed size: how much of the layer shows at each pixel, 0 to
// 255 in its first colour channel). Nothing for a name that is not a picture's.
struct GrainResources {
  std::string Look;
  std::string Cover;
  int Scale = 1;  // pixels of the picture per designed pixel
};
[[nodiscard]] std::optional<GrainResources> GrainResourcesOf(const std::string& picture);

// Pixels in memory: 4 bytes a pixel, rows Stride bytes apart, the colour channels at the given
// offsets in the pixel and the alpha at AlphaOffset; Premultiplied where the colour is already
// multiplied by the alpha.
struct PixelFormat {
  int RedOffset = 0;
  int GreenOffset = 1;
  int BlueOffset = 2;
  int AlphaOffset = 3;
  bool Premultiplied = false;
};
inline constexpr PixelFormat kRgbaStraight{0, 1, 2, 3, false};
inline constexpr PixelFormat kBgraPremultiplied{2, 1, 0, 3, true};

struct MutablePixels {
  std::uint8_t* Data = nullptr;
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  PixelFormat Format;
};

struct CoverPixels {
  const std::uint8_t* Data = nullptr;  // 4 bytes a pixel, the cover in the first byte
  int Width = 0;
  int Height = 0;
  int Stride = 0;
};

// Lays the grain over a picture rendered at `scale` pixels per designed pixel, as the drawing's
// layer would have been drawn under the layers the cover accounts for. Only the colour changes:
// the alpha, which shapes see-through windows, stays as it is. A pixel outside the cover (a
// picture larger than scale times the cover) gets no grain.
void LayGrain(const GrainLook& look, const CoverPixels& cover, int scale,
              const MutablePixels& picture);

// The grain layer's alpha, 0 to 255, at the picture's pixel (x, y) at `scale`, as the drawing's
// renderer computes it; exposed for the tests.
[[nodiscard]] std::uint8_t GrainAlpha(const GrainLook& look, int x, int y, int scale);

}  // namespace tavrel
