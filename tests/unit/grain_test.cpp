#include "platform/Grain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

// The launcher background's grain as the build writes it from the drawing.
constexpr const char* kLookText = "grain 0.9 2 0.55 0.38 0.22 -0.6 0.38\n";
const GrainLook kLook{0.9, 2, 0.55, 0.38, 0.22, -0.6, 0.38};

TEST(ParseGrainLook, ReadsTheBuildsLineAndNothingElse) {
  const std::optional<GrainLook> look = ParseGrainLook(kLookText);
  ASSERT_TRUE(look);
  EXPECT_DOUBLE_EQ(look->BaseFrequency, 0.9);
  EXPECT_EQ(look->Octaves, 2);
  EXPECT_DOUBLE_EQ(look->Red, 0.55);
  EXPECT_DOUBLE_EQ(look->Green, 0.38);
  EXPECT_DOUBLE_EQ(look->Blue, 0.22);
  EXPECT_DOUBLE_EQ(look->AlphaScale, -0.6);
  EXPECT_DOUBLE_EQ(look->AlphaOffset, 0.38);
  for (const char* bad :
       {"", "grain", "grain 0.9 2 0.55 0.38 0.22 -0.6", "grain 0.9 2 0.55 0.38 0.22 -0.6 0.38 7",
        "noise 0.9 2 0.55 0.38 0.22 -0.6 0.38", "grain 0 2 0.55 0.38 0.22 -0.6 0.38",
        "grain 0.9 0 0.55 0.38 0.22 -0.6 0.38", "grain 0.9 2 a 0.38 0.22 -0.6 0.38"}) {
    EXPECT_FALSE(ParseGrainLook(bad)) << bad;
  }
}

TEST(GrainResourcesOf, ThePictureAndItsDoubleShareOneLookAndCover) {
  struct Case {
    const char* Picture;
    const char* Look;
    const char* Cover;
    int Scale;
  };
  for (const Case& c : {Case{"/tavrel/enter/background.png", "/tavrel/enter/background.grain",
                             "/tavrel/enter/background.cover.png", 1},
                        Case{"/tavrel/enter/background@2x.png", "/tavrel/enter/background.grain",
                             "/tavrel/enter/background.cover.png", 2}}) {
    const std::optional<GrainResources> names = GrainResourcesOf(c.Picture);
    ASSERT_TRUE(names) << c.Picture;
    EXPECT_EQ(names->Look, c.Look);
    EXPECT_EQ(names->Cover, c.Cover);
    EXPECT_EQ(names->Scale, c.Scale);
  }
  for (const char* other :
       {"/tavrel/scripts/page-world.js", "/tavrel/.png", "/tavrel/@2x.png", ".png"})
    EXPECT_FALSE(GrainResourcesOf(other)) << other;
}

// The grain layer's alpha as the drawing's renderer (librsvg's rsvg-convert) drew it, read from
// its picture of the filter alone at the launcher background's size and at twice that.
TEST(GrainAlpha, IsTheNoiseTheDrawingsRendererDraws) {
  struct Spot {
    int X;
    int Y;
    int Scale;
    int Alpha;
  };
  for (const Spot& s :
       {Spot{0, 0, 1, 20}, Spot{1, 0, 1, 21}, Spot{17, 5, 1, 16}, Spot{555, 345, 1, 31},
        Spot{1114, 690, 1, 10}, Spot{731, 402, 1, 27}, Spot{3, 680, 1, 0}, Spot{877, 594, 1, 85},
        Spot{1, 0, 2, 13}, Spot{17, 5, 2, 28}, Spot{555, 345, 2, 6}, Spot{2228, 1380, 2, 10},
        Spot{1000, 30, 2, 0}, Spot{1754, 1188, 2, 85}}) {
    EXPECT_LE(std::abs(GrainAlpha(kLook, s.X, s.Y, s.Scale) - s.Alpha), 1)
        << s.X << "," << s.Y << " at " << s.Scale << "x";
  }
}

struct Canvas {
  int Width;
  int Height;
  std::vector<std::uint8_t> Bytes;
  Canvas(int width, int height, std::vector<std::uint8_t> pixel) : Width(width), Height(height) {
    for (int i = 0; i < width * height; ++i)
      Bytes.insert(Bytes.end(), pixel.begin(), pixel.end());
  }
  [[nodiscard]] MutablePixels Mutable(PixelFormat format) {
    return {Bytes.data(), Width, Height, Width * 4, format};
  }
  [[nodiscard]] CoverPixels Cover() const { return {Bytes.data(), Width, Height, Width * 4}; }
  [[nodiscard]] const std::uint8_t* At(int x, int y) const {
    return &Bytes[(static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                   static_cast<std::size_t>(x)) *
                  4];
  }
};

// Where the layer shows fully, a black pixel takes the layer's colour (sRGB of the filter's linear
// colour: 196, 166, 129) at the noise's alpha, as the renderer composes it.
TEST(LayGrain, ComposesTheLayersColourAtTheNoisesAlpha) {
  Canvas picture(40, 20, {0, 0, 0, 255});
  const Canvas cover(40, 20, {255, 255, 255, 255});
  LayGrain(kLook, cover.Cover(), 1, picture.Mutable(kRgbaStraight));
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x) {
      const double alpha = GrainAlpha(kLook, x, y, 1) / 255.;
      const std::uint8_t* pixel = picture.At(x, y);
      EXPECT_NEAR(pixel[0], 196 * alpha, 1.0) << x << "," << y;
      EXPECT_NEAR(pixel[1], 166 * alpha, 1.0) << x << "," << y;
      EXPECT_NEAR(pixel[2], 129 * alpha, 1.0) << x << "," << y;
      EXPECT_EQ(pixel[3], 255);
    }
  }
}

// The window's shape comes from the alpha: no pixel's alpha changes, whatever it is, in either
// backend's pixel format; a see-through pixel stays as it was.
TEST(LayGrain, LeavesTheAlphaAlone) {
  const Canvas cover(64, 8, {255, 255, 255, 255});
  for (const PixelFormat& format : {kRgbaStraight, kBgraPremultiplied}) {
    Canvas picture(64, 8, {0, 0, 0, 0});
    for (int i = 0; i < picture.Width * picture.Height; ++i) {
      const auto alpha = static_cast<std::uint8_t>((i * 37) % 256);
      const std::uint8_t colour =
          format.Premultiplied ? static_cast<std::uint8_t>(alpha / 2) : std::uint8_t{90};
      picture.Bytes[static_cast<std::size_t>(i * 4) + 0] = colour;
      picture.Bytes[static_cast<std::size_t>(i * 4) + 1] = colour;
      picture.Bytes[static_cast<std::size_t>(i * 4) + 2] = colour;
      picture.Bytes[static_cast<std::size_t>(i * 4) + 3] = alpha;
    }
    const std::vector<std::uint8_t> before = picture.Bytes;
    LayGrain(kLook, cover.Cover(), 1, picture.Mutable(format));
    bool changed = false;
    for (std::size_t i = 0; i < before.size(); i += 4) {
      EXPECT_EQ(picture.Bytes[i + 3], before[i + 3]) << "pixel " << i / 4;
      if (before[i + 3] == 0) {
        for (std::size_t c = 0; c < 3; ++c)
          EXPECT_EQ(picture.Bytes[i + c], before[i + c]) << "pixel " << i / 4;
      }
      if (format.Premultiplied) {
        for (std::size_t c = 0; c < 3; ++c)
          EXPECT_LE(picture.Bytes[i + c], picture.Bytes[i + 3]) << "pixel " << i / 4;
      }
      for (std::size_t c = 0; c < 3; ++c)
        changed = changed || picture.Bytes[i + c] != before[i + c];
    }
    EXPECT_TRUE(changed);
  }
}

// The cover says how much of the layer shows: none under an opaque layer, half under a layer of
// half alpha. At twice the size each cover pixel holds for two by two of the picture's.
TEST(LayGrain, ShowsAsMuchAsTheCoverLetsThrough) {
  Canvas cover(20, 10, {255, 255, 255, 255});
  for (int y = 0; y < cover.Height; ++y) {
    for (int x = 0; x < cover.Width; ++x) {
      const std::uint8_t shown = x < 10 ? 0 : 128;
      auto* pixel =
          &cover.Bytes[(static_cast<std::size_t>(y) * static_cast<std::size_t>(cover.Width) +
                        static_cast<std::size_t>(x)) *
                       4];
      pixel[0] = pixel[1] = pixel[2] = shown;
    }
  }
  for (int scale : {1, 2}) {
    Canvas picture(20 * scale, 10 * scale, {0, 0, 0, 255});
    LayGrain(kLook, cover.Cover(), scale, picture.Mutable(kRgbaStraight));
    for (int y = 0; y < picture.Height; ++y) {
      for (int x = 0; x < picture.Width; ++x) {
        const double shown = x < 10 * scale ? 0 : 128 / 255.;
        EXPECT_NEAR(picture.At(x, y)[0], 196 * shown * GrainAlpha(kLook, x, y, scale) / 255., 1.0)
            << x << "," << y << " at " << scale << "x";
      }
    }
  }
}

// The same pixel, straight and premultiplied, comes out the same colour.
TEST(LayGrain, PremultipliedPixelsGetTheSameColour) {
  const Canvas cover(8, 8, {255, 255, 255, 255});
  Canvas straight(8, 8, {40, 60, 80, 128});
  Canvas premultiplied(8, 8, {40 * 128 / 255, 60 * 128 / 255, 80 * 128 / 255, 128});
  LayGrain(kLook, cover.Cover(), 1, straight.Mutable(kRgbaStraight));
  const PixelFormat rgba_premultiplied{0, 1, 2, 3, true};
  LayGrain(kLook, cover.Cover(), 1, premultiplied.Mutable(rgba_premultiplied));
  for (std::size_t i = 0; i < straight.Bytes.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(premultiplied.Bytes[i + c], straight.Bytes[i + c] * 128 / 255., 1.0);
  }
}

}  // namespace
}  // namespace tavrel
