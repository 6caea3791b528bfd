/*
 * Works out which pixels of a form are covered, as rectangles that do not overlap, from its
 * visible controls and the opaque pixels of its images. FormShape gets each image's runs from
 * PictureShapes, which computes them with OpaqueRuns once per key and keeps them. It moves the
 * runs to the control's place, cuts them to the visible part and collects them as spans per row,
 * then joins the spans and merges equal rows.
 */
#include "platform/WindowShape.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tavrel {

namespace {

// [Left, Right) of one row.
struct Span {
  int Left;
  int Right;
  friend bool operator==(const Span&, const Span&) = default;
};

// The pixel of a picture size pixels long that lands on pixel i of the drawing, drawn drawn
// pixels long: the one under the drawn pixel's centre.
int Nearest(int i, int drawn, int size) {
  // Doubling the centre keeps its half in whole numbers, and 64 bits hold the product. A picture 4
  // long drawn 2 long gives 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3; for i below drawn the result stays
  // below size.
  const std::int64_t twice_centre = 2 * static_cast<std::int64_t>(i) + 1;
  return static_cast<int>(twice_centre * size / (2 * static_cast<std::int64_t>(drawn)));
}

TRect Intersection(const TRect& a, const TRect& b) {
  const int left = std::max(a.Left, b.Left);
  const int top = std::max(a.Top, b.Top);
  const int right = std::min(a.Left + a.Width, b.Left + b.Width);
  const int bottom = std::min(a.Top + a.Height, b.Top + b.Height);
  // Rectangles that only touch have nothing in common; the empty result has no height, so
  // FormShape adds no row for it.
  if (right <= left || bottom <= top)
    return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace

std::vector<TRect> OpaqueRuns(const PixelRows& picture, int width, int height) {
  if (width <= 0 || height <= 0 || picture.Width <= 0 || picture.Height <= 0 || !picture.Data)
    return {};
  if (!picture.HasAlpha)
    return {{0, 0, width, height}};
  // A column's alpha byte lies at the same offset in every row, so it is worked out once per
  // column: four bytes a pixel, alpha last.
  std::vector<std::ptrdiff_t> alpha_at(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    alpha_at[static_cast<std::size_t>(x)] =
        static_cast<std::ptrdiff_t>(Nearest(x, width, picture.Width)) * 4 + 3;
  const auto opaque = [&](const std::uint8_t* row, int x) {
    return row[alpha_at[static_cast<std::size_t>(x)]] > kSeeThroughAlpha;
  };
  std::vector<TRect> runs;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row =
        picture.Data +
        static_cast<std::ptrdiff_t>(Nearest(y, height, picture.Height)) * picture.Stride;
    int x = 0;
    while (x < width) {
      while (x < width && !opaque(row, x))
        ++x;
      const int start = x;
      while (x < width && opaque(row, x))
        ++x;
      // A row that ends see-through leaves start at width, with no run to add.
      if (x > start)
        runs.push_back({start, y, x - start, 1});
    }
  }
  return runs;
}

const std::vector<TRect>& PictureShapes::Of(const TImage& image, int scale) {
  scale = std::max(scale, 1);
  // The key holds what decides the runs, so an image that changes size or picture gets an entry of
  // its own.
  Key key{image.Picture().Resource, image.Stretch, image.Width(), image.Height(), scale};
  auto found = kept_.find(key);
  if (found != kept_.end())
    return found->second;
  std::vector<TRect> runs;
  if (const std::optional<ShapePictures::Drawn> drawn = pictures_.PictureAt(key.Resource, scale)) {
    // Unstretched, a picture keeps its designed size even where the control is smaller; FormShape
    // cuts off what sticks out.
    int width = drawn->DesignedWidth * scale;
    int height = drawn->DesignedHeight * scale;
    if (image.Stretch && image.Width() > 0 && image.Height() > 0) {
      width = image.Width() * scale;
      height = image.Height() * scale;
    }
    runs = OpaqueRuns(drawn->Pixels, width, height);
  }
  // A picture that was not found is kept as well, as an empty list.
  return kept_.emplace(std::move(key), std::move(runs)).first->second;
}

std::vector<TRect> FormShape(const TForm& form, int scale, PictureShapes& pictures) {
  scale = std::max(scale, 1);
  const TRect client{0, 0, form.Width() * scale, form.Height() * scale};
  if (client.Width <= 0 || client.Height <= 0)
    return {};
  std::vector<std::vector<Span>> rows(static_cast<std::size_t>(client.Height));
  const auto add = [&](const TRect& part, const TRect& within) {
    const TRect cut = Intersection(part, within);
    for (int y = cut.Top; y < cut.Top + cut.Height; ++y)
      rows[static_cast<std::size_t>(y)].push_back({cut.Left, cut.Left + cut.Width});
  };
  for (const TControl* child : form.Controls()) {
    if (!child->Visible())
      continue;
    const TRect& b = child->BoundsRect();
    const TRect bounds{b.Left * scale, b.Top * scale, b.Width * scale, b.Height * scale};
    // Cutting to the client area keeps each y that add uses a valid index into rows.
    const TRect within = Intersection(bounds, client);
    if (const auto* image = dynamic_cast<const TImage*>(child)) {
      for (const TRect& run : pictures.Of(*image, scale))
        add({run.Left + bounds.Left, run.Top + bounds.Top, run.Width, run.Height}, within);
    } else {
      add(bounds, within);
    }
  }
  for (std::vector<Span>& row : rows) {
    // Sorted by left edge, a span can only meet the last one joined: [0, 5), [3, 8) and [8, 9)
    // become [0, 9), while [10, 12) stays apart. The larger right end is kept, as a span may lie
    // inside the one before.
    std::sort(row.begin(), row.end(), [](const Span& a, const Span& b) { return a.Left < b.Left; });
    std::vector<Span> joined;
    for (const Span& span : row) {
      if (!joined.empty() && span.Left <= joined.back().Right)
        joined.back().Right = std::max(joined.back().Right, span.Right);
      else
        joined.push_back(span);
    }
    row = std::move(joined);
  }
  // Rows alike one under the other make one band.
  std::vector<TRect> shape;
  // Ten equal rows give one rectangle 10 high for each span; rows without spans are passed over
  // the same way and add nothing.
  int top = 0;
  while (top < client.Height) {
    const std::vector<Span>& spans = rows[static_cast<std::size_t>(top)];
    int bottom = top + 1;
    while (bottom < client.Height && rows[static_cast<std::size_t>(bottom)] == spans)
      ++bottom;
    for (const Span& span : spans)
      shape.push_back({span.Left, top, span.Right - span.Left, bottom - top});
    top = bottom;
  }
  return shape;
}

}  // namespace tavrel
