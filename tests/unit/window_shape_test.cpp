/*
 * Checks the window shape made from a form's controls: the opaque pixels of its pictures and the
 * whole rectangles of its other visible controls, joined and cut to the client area. OpaqueRuns is
 * tested on its own first, as it turns one picture into runs row by row. FormShape is then tested
 * on whole forms built over fakes. Its result is compared as text drawn by Draw, so the way an
 * area is divided into rectangles is left open, apart from the order that Banded demands.
 */
#include "platform/WindowShape.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/Fakes.h"

namespace tavrel {
namespace {

using Rects = std::vector<TRect>;
using Rows = std::vector<std::string>;

std::string Describe(const Rects& rects) {
  std::string out;
  for (const TRect& r : rects) {
    out += "{" + std::to_string(r.Left) + "," + std::to_string(r.Top) + " " +
           std::to_string(r.Width) + "x" + std::to_string(r.Height) + "} ";
  }
  return out;
}

TEST(OpaqueRuns, APixelCountsWhenItsAlphaIsAboveHalfAsDrawnAtTheSizeAsked) {
  struct Case {
    const char* Name;
    Rows Picture;
    int Width;
    int Height;
    Rects Expected;
  };
  // A target pixel takes the source pixel under its centre. For "#.#" drawn 5 wide the centres
  // fall at 0.3, 0.9, 1.5, 2.1 and 2.7, so the row reads "##.##". In the shrunk picture they fall
  // on row 1 and columns 1 and 3, of which only column 3 is opaque.
  const Case cases[] = {
      {"alpha above half counts, half and less do not", {"#+-."}, 4, 1, {{0, 0, 2, 1}}},
      {"one rectangle per run, row by row",
       {"#.##", ".#.."},
       4,
       2,
       {{0, 0, 1, 1}, {2, 0, 2, 1}, {1, 1, 1, 1}}},
      {"a picture with no opaque pixel has no runs", {"-..", "..."}, 3, 2, {}},
      {"enlarged by the nearest pixel",
       {"#.", ".#"},
       4,
       4,
       {{0, 0, 2, 1}, {0, 1, 2, 1}, {2, 2, 2, 1}, {2, 3, 2, 1}}},
      {"enlarged unevenly", {"#.#"}, 5, 1, {{0, 0, 2, 1}, {3, 0, 2, 1}}},
      {"shrunk by the pixel under each centre", {"##..", "..##"}, 2, 1, {{1, 0, 1, 1}}},
      {"drawn at no size", {"##"}, 0, 1, {}},
  };
  fakes::FakePictures pictures;
  for (const Case& c : cases) {
    pictures.Add(c.Name, c.Picture);
    const auto drawn = pictures.PictureAt(c.Name, 1);
    ASSERT_TRUE(drawn.has_value());
    const Rects runs = OpaqueRuns(drawn->Pixels, c.Width, c.Height);
    EXPECT_EQ(runs, c.Expected) << c.Name << ": " << Describe(runs);
  }
}

TEST(OpaqueRuns, RowsAreReadAtTheirStrideAndAPictureWithoutAlphaIsWhole) {
  // Two rows of two pixels, each row padded with an opaque pixel that is not the picture's.
  const std::vector<std::uint8_t> padded{0, 0, 0, 255, 0, 0, 0, 0,   0, 0, 0, 255,
                                         0, 0, 0, 0,   0, 0, 0, 255, 0, 0, 0, 255};
  // The pixels take 8 of a row's 12 bytes. Stepping by 8 would read the padding as the start of
  // the second row and give a run at its left pixel instead of its right one.
  EXPECT_EQ(OpaqueRuns({padded.data(), 2, 2, 12, true}, 2, 2), (Rects{{0, 0, 1, 1}, {1, 1, 1, 1}}));
  // The same bytes hold see-through pixels, but without alpha they do not matter: one rectangle
  // covers the size asked.
  EXPECT_EQ(OpaqueRuns({padded.data(), 2, 2, 12, false}, 3, 5), (Rects{{0, 0, 3, 5}}));
}

// A form over the fakes with the controls a case puts on it.
struct ShapeFixture {
  // The order matters: members are destroyed last to first, so the controls go before the form
  // they were made with, and the form before the platform.
  fakes::FakePlatform platform;
  TForm form{platform.Application, "Form1"};
  fakes::FakePictures pictures;
  std::vector<std::unique_ptr<TControl>> controls;

  TImage& Image(const std::string& resource, TRect bounds, bool stretch = false) {
    auto image = std::make_unique<TImage>(&form, "Image" + std::to_string(controls.size()));
    image->SetPicture({resource, 0, 0});
    image->Stretch = stretch;
    image->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    TImage& made = *image;
    // The vector may move its pointers as it grows, but the control itself stays put, so the
    // returned reference holds while the fixture lives.
    controls.push_back(std::move(image));
    return made;
  }
  TPanel& Panel(TRect bounds) {
    auto panel = std::make_unique<TPanel>(&form, "Panel" + std::to_string(controls.size()));
    panel->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    TPanel& made = *panel;
    controls.push_back(std::move(panel));
    return made;
  }
};

// The shape drawn in text over the form's client area in the screen's pixels; a rectangle
// outside it or over another one is a failure.
Rows Draw(const Rects& shape, int width, int height) {
  Rows rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
  for (const TRect& r : shape) {
    for (int y = r.Top; y < r.Top + r.Height; ++y) {
      for (int x = r.Left; x < r.Left + r.Width; ++x) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
          ADD_FAILURE() << "outside the client area: " << Describe({r});
          continue;
        }
        char& pixel = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        if (pixel == '#')
          ADD_FAILURE() << "rectangles overlap at " << x << "," << y;
        pixel = '#';
      }
    }
  }
  return rows;
}

// A band's rectangles share their top and height and run left to right with gaps between them;
// bands follow one another downwards.
bool Banded(const Rects& shape) {
  // A shape of one rectangle or none passes. Two that touch in a row, such as {0,0 2x1} and {2,0
  // 1x1}, fail: without a gap the second counts as a new band, and a new band may not start above
  // 1, the bottom of the first.
  for (std::size_t i = 1; i < shape.size(); ++i) {
    const TRect& before = shape[i - 1];
    const TRect& r = shape[i];
    const bool same_band =
        r.Top == before.Top && r.Height == before.Height && r.Left > before.Left + before.Width;
    if (!same_band && r.Top < before.Top + before.Height)
      return false;
  }
  return true;
}

TEST(FormShape, IsThePicturesOpaquePixelsAndTheOtherControlsCutToBoundsAndClient) {
  struct Case {
    const char* Name;
    // The form and its controls are measured in units before scaling and Expected in screen
    // pixels, so at scale 2 a form of 3 by 1 is drawn 6 wide and 2 high.
    int Scale;
    TRect Form;
    std::function<void(ShapeFixture&)> Build;
    Rows Expected;
  };
  const Case cases[] = {
      {"a picture's opaque pixels at its place",
       1,
       {0, 0, 6, 3},
       [](ShapeFixture& f) {
         f.pictures.Add("a", {"##.", "+-#"});
         f.Image("a", {1, 1, 3, 2});
       },
       {"......", ".##...", ".#.#.."}},
      {"a picture cut to its control's bounds",
       1,
       {0, 0, 6, 3},
       [](ShapeFixture& f) {
         f.pictures.Add("b", {"####", "####"});
         f.Image("b", {0, 0, 2, 1});
       },
       {"##....", "......", "......"}},
      {"other controls are their rectangles, hidden ones are not there",
       1,
       {0, 0, 6, 3},
       [](ShapeFixture& f) {
         f.Panel({4, 0, 2, 2});
         f.Panel({0, 2, 3, 1}).Hide();
       },
       {"....##", "....##", "......"}},
      {"everything cut to the client area",
       1,
       {10, 20, 6, 3},
       [](ShapeFixture& f) {
         // The panels reach past the right, bottom and left edges. The form's own place at 10,20
         // adds nothing, as the shape is relative to the client area.
         f.Panel({4, 1, 5, 5});
         f.Panel({-2, 0, 3, 1});
       },
       {"#.....", "....##", "....##"}},
      {"overlapping controls make one shape",
       1,
       {0, 0, 6, 3},
       [](ShapeFixture& f) {
         // The picture and the panel share the pixel at 2,1; if both rectangles were passed on
         // whole, Draw would report an overlap.
         f.pictures.Add("c", {"###", "#.#"});
         f.Image("c", {0, 0, 3, 2});
         f.Panel({2, 1, 3, 2});
       },
       {"###...", "#.###.", "..###."}},
      {"a stretched picture is enlarged to its control and keeps its see-through pixels",
       1,
       {0, 0, 6, 3},
       [](ShapeFixture& f) {
         f.pictures.Add("d", {"#.", ".#"});
         f.Image("d", {0, 0, 4, 2}, true);
       },
       {"##....", "..##..", "......"}},
      {"a picture the program lacks shows nothing",
       1,
       {0, 0, 3, 2},
       [](ShapeFixture& f) {
         f.Image("missing", {0, 0, 3, 2});
       },
       {"...", "..."}},
      {"a picture without alpha is all of its drawn area",
       1,
       {0, 0, 6, 2},
       [](ShapeFixture& f) {
         f.pictures.AddWithoutAlpha("e", 2, 1);
         f.Image("e", {1, 0, 4, 2});
       },
       {".##...", "......"}},
      {"at scale 2 the shape follows the rendering at twice the size",
       2,
       {0, 0, 3, 1},
       [](ShapeFixture& f) {
         // The control's left edge 1 becomes pixel 2, where the rendering, 4 pixels wide, starts:
         // "..#..#". Enlarging "#." instead would give "..##..".
         f.pictures.Add("g", {"#."});
         f.pictures.Add("g", {"#..#", "...."}, 2);
         f.Image("g", {1, 0, 2, 1});
       },
       {"..#..#", "......"}},
      {"at scale 2 without a rendering, the designed picture enlarged",
       2,
       {0, 0, 3, 1},
       [](ShapeFixture& f) {
         f.pictures.Add("h", {"#."});
         f.Image("h", {1, 0, 2, 1});
       },
       {"..##..", "..##.."}},
      {"at scale 2 a stretched picture fills its control's pixels",
       2,
       {0, 0, 2, 1},
       [](ShapeFixture& f) {
         f.pictures.Add("i", {".#"});
         f.Image("i", {0, 0, 2, 1}, true);
       },
       {"..##", "..##"}},
  };
  for (const Case& c : cases) {
    ShapeFixture f;
    f.form.SetBounds(c.Form.Left, c.Form.Top, c.Form.Width, c.Form.Height);
    c.Build(f);
    PictureShapes shapes(f.pictures);
    const Rects shape = FormShape(f.form, c.Scale, shapes);
    EXPECT_EQ(Draw(shape, c.Form.Width * c.Scale, c.Form.Height * c.Scale), c.Expected) << c.Name;
    EXPECT_TRUE(Banded(shape)) << c.Name << ": " << Describe(shape);
  }
}

TEST(FormShape, APictureChangedOrResizedIsShapedAnew) {
  ShapeFixture f;
  f.form.SetBounds(0, 0, 4, 1);
  f.pictures.Add("wide", {"#.#."});
  f.pictures.Add("narrow", {".#"});
  TImage& image = f.Image("wide", {0, 0, 4, 1}, true);
  // Used for all three calls, so a shape made for "wide" or for 4 pixels must not come back for
  // "narrow" or for 2. Stretching ".#" to 4 gives "..##"; at 2 it is ".#" and the rest of the form
  // is empty.
  PictureShapes shapes(f.pictures);
  EXPECT_EQ(Draw(FormShape(f.form, 1, shapes), 4, 1), Rows{"#.#."});
  image.SetPicture({"narrow", 0, 0});
  EXPECT_EQ(Draw(FormShape(f.form, 1, shapes), 4, 1), Rows{"..##"});
  image.SetBounds(0, 0, 2, 1);
  EXPECT_EQ(Draw(FormShape(f.form, 1, shapes), 4, 1), Rows{".#.."});
}

}  // namespace
}  // namespace tavrel
