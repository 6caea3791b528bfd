#include "platform/Grain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <vector>

namespace tavrel {

namespace {

// The noise of the SVG turbulence: gradients on a 256-point lattice chosen by a Park-Miller
// generator from its starting value, for four channels in turn, then a shuffled lattice selector.
// The renderer's own pictures come from this very sequence, so the grain drawn here matches the one
// the drawing shows pixel for pixel (up to rounding), not just in its statistics.
class TurbulenceNoise {
 public:
  static constexpr std::size_t kSize = 0x100;
  static constexpr long kRange = kSize;

  explicit TurbulenceNoise(long state) {
    constexpr long kModulus = 2147483647;  // 2^31 - 1
    if (state <= 0)
      state = -(state % (kModulus - 1)) + 1;
    if (state > kModulus - 1)
      state = kModulus - 1;
    auto next = [&state] {
      // state * 16807 mod (2^31 - 1) without overflowing 32 bits (Schrage's method).
      constexpr long kMultiplier = 16807;
      constexpr long kQuotient = kModulus / kMultiplier;
      constexpr long kRemainder = kModulus % kMultiplier;
      state = kMultiplier * (state % kQuotient) - kRemainder * (state / kQuotient);
      if (state <= 0)
        state += kModulus;
      return state;
    };
    for (auto& channel : gradients_) {
      for (std::size_t i = 0; i < kSize; ++i) {
        selector_[i] = i;
        auto& gradient = channel[i];
        for (double& component : gradient)
          component = static_cast<double>((next() % (kRange + kRange)) - kRange) / kRange;
        const double length = std::sqrt(gradient[0] * gradient[0] + gradient[1] * gradient[1]);
        gradient[0] /= length;
        gradient[1] /= length;
      }
    }
    for (std::size_t i = kSize - 1; i > 0; --i) {
      const auto j = static_cast<std::size_t>(next() % kRange);
      std::swap(selector_[i], selector_[j]);
    }
    for (std::size_t i = 0; i < kSize + 2; ++i) {
      selector_[kSize + i] = selector_[i];
      for (auto& channel : gradients_)
        channel[kSize + i] = channel[i];
    }
  }

  // Where a coordinate falls on the lattice. A picture's rows and columns each share theirs, so
  // they are worked out once a row and once a column.
  struct Cell {
    std::size_t Low;
    std::size_t High;
    double Fraction;
    double Eased;
  };
  static Cell CellOf(double v) {
    // The offset keeps the coordinate positive, so truncation is the floor.
    const double t = v + 0x1000;
    const auto whole = static_cast<std::size_t>(t);
    const double fraction = t - static_cast<double>(whole);
    return {whole % kSize, (whole + 1) % kSize, fraction,
            fraction * fraction * (3. - 2. * fraction)};
  }

  // One octave of the noise of a channel at a point, about -1 to 1.
  [[nodiscard]] double At(std::size_t channel, const Cell& cx, const Cell& cy) const {
    const std::size_t i = selector_[cx.Low];
    const std::size_t j = selector_[cx.High];
    const auto& g = gradients_[channel];
    const auto& g00 = g[selector_[i + cy.Low]];
    const auto& g10 = g[selector_[j + cy.Low]];
    const auto& g01 = g[selector_[i + cy.High]];
    const auto& g11 = g[selector_[j + cy.High]];
    const double rx1 = cx.Fraction - 1.0;
    const double ry1 = cy.Fraction - 1.0;
    const double a = Mix(cx.Eased, cx.Fraction * g00[0] + cy.Fraction * g00[1],
                         rx1 * g10[0] + cy.Fraction * g10[1]);
    const double b =
        Mix(cx.Eased, cx.Fraction * g01[0] + ry1 * g01[1], rx1 * g11[0] + ry1 * g11[1]);
    return Mix(cy.Eased, a, b);
  }

 private:
  static double Mix(double t, double a, double b) { return a + t * (b - a); }

  std::array<std::size_t, kSize + kSize + 2> selector_{};
  std::array<std::array<std::array<double, 2>, kSize + kSize + 2>, 4> gradients_{};
};

const TurbulenceNoise& Noise() {
  static const TurbulenceNoise noise(0);
  return noise;
}

// Only the alpha channel of the noise makes the grain; its colour is the filter's constant.
constexpr std::size_t kAlphaChannel = 3;

// The lattice cells of a coordinate in each octave: the noise's frequency doubles with each.
void CellsOf(const GrainLook& look, double v, TurbulenceNoise::Cell* cells) {
  v *= look.BaseFrequency;
  for (int octave = 0; octave < look.Octaves; ++octave) {
    cells[octave] = TurbulenceNoise::CellOf(v);
    v *= 2;
  }
}

std::uint8_t AlphaAt(const TurbulenceNoise& noise, const GrainLook& look,
                     const TurbulenceNoise::Cell* xs, const TurbulenceNoise::Cell* ys) {
  double sum = 0;
  double ratio = 1;
  for (int octave = 0; octave < look.Octaves; ++octave) {
    sum += noise.At(kAlphaChannel, xs[octave], ys[octave]) / ratio;
    ratio *= 2;
  }
  // Fractal noise to a sample as the renderer stores it, then the colour matrix's alpha row.
  const double sample = std::floor(std::clamp((sum * 255. + 255.) / 2., 0., 255.) + 0.5);
  const double alpha = std::clamp(look.AlphaScale * sample / 255. + look.AlphaOffset, 0., 1.);
  return static_cast<std::uint8_t>(std::floor(alpha * 255. + 0.5));
}

// A filter's colour in linear light to the sRGB the picture is in.
double ToSrgb(double linear) {
  linear = std::clamp(linear, 0., 1.);
  const double srgb =
      linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return srgb * 255.;
}

}  // namespace

std::optional<GrainLook> ParseGrainLook(std::string_view text) {
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  std::string word;
  GrainLook look;
  if (!(in >> word) || word != "grain" ||
      !(in >> look.BaseFrequency >> look.Octaves >> look.Red >> look.Green >> look.Blue >>
        look.AlphaScale >> look.AlphaOffset))
    return std::nullopt;
  in >> std::ws;
  if (!in.eof() || !(look.BaseFrequency > 0) || look.Octaves < 1 || look.Octaves > 8)
    return std::nullopt;
  return look;
}

std::optional<GrainResources> GrainResourcesOf(const std::string& picture) {
  constexpr std::string_view kPng = ".png";
  constexpr std::string_view kDoubled = "@2x";
  if (picture.size() <= kPng.size() || !picture.ends_with(kPng))
    return std::nullopt;
  std::string stem = picture.substr(0, picture.size() - kPng.size());
  int scale = 1;
  if (stem.ends_with(kDoubled)) {
    stem.resize(stem.size() - kDoubled.size());
    scale = 2;
  }
  if (stem.empty() || stem.back() == '/')
    return std::nullopt;
  return GrainResources{stem + ".grain", stem + ".cover.png", scale};
}

std::uint8_t GrainAlpha(const GrainLook& look, int x, int y, int scale) {
  std::vector<TurbulenceNoise::Cell> xs(static_cast<std::size_t>(look.Octaves));
  std::vector<TurbulenceNoise::Cell> ys(xs.size());
  CellsOf(look, static_cast<double>(x) / scale, xs.data());
  CellsOf(look, static_cast<double>(y) / scale, ys.data());
  return AlphaAt(Noise(), look, xs.data(), ys.data());
}

void LayGrain(const GrainLook& look, const CoverPixels& cover, int scale,
              const MutablePixels& picture) {
  if (scale < 1 || !picture.Data || !cover.Data)
    return;
  const TurbulenceNoise& noise = Noise();
  const std::array<double, 3> colour{ToSrgb(look.Red), ToSrgb(look.Green), ToSrgb(look.Blue)};
  const PixelFormat& format = picture.Format;
  const std::array<int, 3> offsets{format.RedOffset, format.GreenOffset, format.BlueOffset};
  const int height = std::min(picture.Height, cover.Height * scale);
  const int width = std::min(picture.Width, cover.Width * scale);
  if (width <= 0 || height <= 0 || look.Octaves < 1)
    return;
  const auto octaves = static_cast<std::size_t>(look.Octaves);
  std::vector<TurbulenceNoise::Cell> columns(octaves * static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    CellsOf(look, static_cast<double>(x) / scale, &columns[static_cast<std::size_t>(x) * octaves]);
  std::vector<TurbulenceNoise::Cell> row_cells(octaves);
  for (int y = 0; y < height; ++y) {
    CellsOf(look, static_cast<double>(y) / scale, row_cells.data());
    std::uint8_t* row = picture.Data + static_cast<std::ptrdiff_t>(y) * picture.Stride;
    const std::uint8_t* cover_row =
        cover.Data + static_cast<std::ptrdiff_t>(y / scale) * cover.Stride;
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(x) * 4;
      const std::uint8_t shown = cover_row[static_cast<std::ptrdiff_t>(x / scale) * 4];
      const std::uint8_t alpha = pixel[format.AlphaOffset];
      // Most of the picture lies under opaque layers or outside the window: no noise to compute.
      if (shown == 0 || alpha == 0)
        continue;
      const std::uint8_t grain =
          AlphaAt(noise, look, &columns[static_cast<std::size_t>(x) * octaves], row_cells.data());
      if (grain == 0)
        continue;
      const double strength = grain / 255. * (shown / 255.);
      // Premultiplied pixels take the layer's colour at the pixel's own alpha.
      const double coverage = format.Premultiplied ? alpha / 255. : 1.;
      for (std::size_t c = 0; c < 3; ++c) {
        std::uint8_t& value = pixel[offsets[c]];
        const double mixed = value + strength * (colour[c] * coverage - value);
        value = static_cast<std::uint8_t>(std::clamp(std::floor(mixed + 0.5), 0., 255.));
      }
    }
  }
}

}  // namespace tavrel
