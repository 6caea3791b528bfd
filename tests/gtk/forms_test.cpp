// Forms and their controls on the screen: the see-through form's shape, tab order, bounds the
// program sets, painting and pictures.
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Artwork.h"

// Last: it brings Xlib's macros.
#include "harness/Backend.h"

namespace tavrel::gtk {
namespace {

// A blue form with TransparentColor set, so blue on the screen means the form's own ground shows
// through. It is 1134 wide and its picture 1115, which leaves a 19 pixel strip on the right with
// nothing in it but the hidden panel.
class ShapedForm : public TForm {
 public:
  explicit ShapedForm(TApplication& app) : TForm(app, "Form1") {
    SetColor(clBlue);
    TransparentColor = true;
    SetBounds(100, 100, 1134, 691);
    Background.SetBounds(0, 0, 1115, 691);
    Background.SetPicture(artwork::kEnterBackground);
    Panel.SetBounds(370, 195, 675, 360);
    Panel.SetColor(0x00FF00);
    // Larger than its parent on all sides: it runs from -2 to 679 across a panel 675 wide, and
    // from -2 to 364 down one 360 high. The panel's green is therefore fully covered and its
    // corner must read as red.
    Inner.SetBounds(-2, -2, 681, 366);
    Inner.SetColor(0xFF0000);
    Hidden.SetBounds(1118, 600, 10, 10);
    Hidden.Hide();
    Realize();
  }
  // The point is in screen coordinates, like Left and Top. With the form at 100,100, x from 100 to
  // 1233 counts as caption, see-through strip included. The answer alone thus cannot tell whether
  // a press fell through; the call count can.
  int HitTest(int x, int y) override {
    ++HitTests;
    return (x >= Left() && y >= Top() && x < Left() + Width() && y < Top() + Height()) ? HTCAPTION
                                                                                       : HTNOWHERE;
  }
  TImage Background{this, "Image1"};
  TPanel Panel{this, "Panel1"};
  // Members are built in the order they are declared, so Panel must stand above the child that
  // takes its address.
  TPanel Inner{&Panel, "Inner"};
  TPanel Hidden{this, "Hidden"};
  int HitTests = 0;
};

bool IsBlue(Rgb c) {
  return c.R == 0 && c.G == 0 && c.B == 255;
}

TEST_F(Backend, ASeeThroughFormShowsOnlyItsPicturesOpaquePixelsAndItsControls) {
  ShapedForm form(*g_application);
  form.Show();
  auto* window = reinterpret_cast<GtkWidget*>(form.Handle());
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }));
  // The panel clips its child, which starts above and left of it.
  ASSERT_TRUE(RunUntil([&] {
    // This is the panel's top left corner, where pixel 2,2 of Inner should show. Waiting for it
    // also makes sure that the form has been painted before other pixels are read.
    const Rgb inner = ScreenPixel(form.Left() + 370, form.Top() + 195);
    return inner.R == 255 && inner.G == 0 && inner.B == 0;
  }));
  GdkPixbuf* picture =
      gdk_pixbuf_new_from_resource(artwork::kEnterBackground.Resource.c_str(), nullptr);
  ASSERT_TRUE(picture);
  // A transparent and an opaque pixel of the picture, outside the panel.
  int tx = -1, ty = -1, ox = -1, oy = -1;
  const guchar* px = gdk_pixbuf_read_pixels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  // Sampling each seventh pixel is enough to find one of both kinds. Stopping at x 360 keeps clear
  // of the panel, which begins at 370. The outer loop ends once both are found.
  for (int y = 0; y < 691 && (tx < 0 || ox < 0); y += 7) {
    for (int x = 0; x < 360; x += 7) {
      // The picture must have four bytes a pixel, with alpha last: at x 7 in row 0 the alpha is
      // byte 31.
      const int alpha = px[y * stride + x * 4 + 3];
      if (alpha == 0 && tx < 0)
        tx = x, ty = y;
      if (alpha == 255 && ox < 0)
        ox = x, oy = y;
    }
  }
  g_object_unref(picture);
  ASSERT_GE(tx, 0);
  ASSERT_GE(ox, 0);
  EXPECT_FALSE(IsBlue(ScreenPixel(form.Left() + tx, form.Top() + ty)));
  EXPECT_FALSE(IsBlue(ScreenPixel(form.Left() + 1125, form.Top() + 300)));  // right of the picture
  EXPECT_FALSE(IsBlue(ScreenPixel(form.Left() + ox, form.Top() + oy)));

  // A hidden control leaves no hole; shown, it does.
  form.Hidden.SetColor(0x00FF00);
  // The point 1120,605 lies inside the hidden panel, which covers 1118 to 1127 and 600 to 609.
  EXPECT_FALSE(ScreenPixel(form.Left() + 1120, form.Top() + 605).G == 255);
  form.Hidden.Show();
  EXPECT_TRUE(RunUntil([&] { return ScreenPixel(form.Left() + 1120, form.Top() + 605).G == 255; }));

  // A press on a see-through pixel does not reach the window; one on the picture drags it.
  const int hits = form.HitTests;
  PointerTo(form.Left() + 1125, form.Top() + 300);
  Button(1, true);
  Button(1, false);
  Settle(200);
  EXPECT_EQ(form.HitTests, hits);
  // The start is kept because Left and Top change during the drag; targets worked out from the
  // live values would run ahead of the form.
  const int left = form.Left();
  const int top = form.Top();
  PointerTo(form.Left() + ox, form.Top() + oy);
  Button(1, true);
  // The moves wait until the press has been handled, so that the drag starts from the pressed
  // point and no step is lost from the distance.
  ASSERT_TRUE(RunUntil([&] { return form.HitTests > hits; }));
  // Ten steps of 5 and 3 pixels end 50 to the right and 30 down, so a form at 100,100 comes to
  // rest at 150,130.
  for (int step = 1; step <= 10; ++step)
    PointerTo(left + ox + step * 5, top + oy + step * 3);
  Button(1, false);
  EXPECT_TRUE(RunUntil([&] { return form.Left() == left + 50 && form.Top() == top + 30; }))
      << form.Left() << "," << form.Top();
}

class TabForm : public TForm {
 public:
  explicit TabForm(TApplication& app) : TForm(app, "Form1") {
    SetBounds(100, 100, 400, 200);
    Address.SetBounds(10, 60, 150, 24);
    Go.SetBounds(200, 58, 80, 26);
    Go.SetCaption("GO");
    // Below both: the first by place after the edit box.
    Other.SetBounds(10, 120, 150, 24);
    Realize();
  }
  // The order of these members is the order in which the controls join the form, and that is what
  // the test is about. Moving one changes the expected focus.
  TEdit Address{this, "Edit1"};
  TButton Go{this, "Button1"};
  TEdit Other{this, "Edit2"};
};

TEST_F(Backend, TabFollowsTheOrderOfTheFormNotThePlaceOfTheControls) {
  TabForm form(*g_application);
  form.Show();
  auto* window = reinterpret_cast<GtkWidget*>(form.Handle());
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }));
  auto* address = reinterpret_cast<GtkWidget*>(form.Address.Handle());
  auto* go = reinterpret_cast<GtkWidget*>(form.Go.Handle());
  // The focus within the window; the window itself need not be active under a bare X server.
  auto focused = [&] { return gtk_window_get_focus(GTK_WINDOW(window)); };
  gtk_widget_grab_focus(address);
  ASSERT_EQ(focused(), address);
  // The button sits higher than the edit box but comes after it in the form.
  gtk_widget_child_focus(window, GTK_DIR_TAB_FORWARD);
  EXPECT_EQ(focused(), go);
}

TEST_F(Backend, AWindowMovedAndSizedByTheProgramReportsNoOlderBounds) {
  ClickForm form(*g_application);
  form.Show();
  auto* window = reinterpret_cast<GtkWidget*>(form.Handle());
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }));
  // The place and size come from the GDK window, not from the form's own fields, which can change
  // before the window has followed.
  const auto at = [&](int left, int top, int width, int height) {
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
    return x == left && y == top && gdk_window_get_width(gtk_widget_get_window(window)) == width &&
           gdk_window_get_height(gtk_widget_get_window(window)) == height;
  };
  ASSERT_TRUE(RunUntil([&] { return at(200, 200, 300, 200); }));
  // Sizes reported while the form was first shown are dropped, so the list below holds the
  // program's changes alone.
  form.Sizes.clear();
  // As the game window fills the work area: one side at a time.
  form.SetWidth(1920);
  form.SetHeight(1080);
  form.SetLeft(0);
  form.SetTop(0);
  ASSERT_TRUE(RunUntil([&] { return at(0, 0, 1920, 1080); }));
  form.SetWidth(1536);
  form.SetHeight(864);
  form.SetLeft(192);
  form.SetTop(108);
  ASSERT_TRUE(RunUntil([&] { return at(192, 108, 1536, 864); }));
  // A late report of an older size would arrive in this time and show up as an extra entry.
  Settle(700);
  // The form starts at 300 by 200, so setting the width alone gives 1920x200. Four changes of size
  // give four entries; the moves by SetLeft and SetTop add none.
  EXPECT_EQ(form.Sizes,
            (std::vector<std::string>{"1920x200", "1920x1080", "1536x1080", "1536x864"}));
  EXPECT_EQ(form.BoundsRect(), (TRect{192, 108, 1536, 864}));
}

bool ShowsPicture(int left, int top, const TBitmap& bitmap) {
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), left, top,
                                               bitmap.Width, bitmap.Height);
  GdkPixbuf* picture = gdk_pixbuf_new_from_resource(bitmap.Resource.c_str(), nullptr);
  // The picture over the panel's green, as it is drawn.
  GdkPixbuf* expected = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, bitmap.Width, bitmap.Height);
  gdk_pixbuf_fill(expected, 0x00FF00FF);
  gdk_pixbuf_composite(picture, expected, 0, 0, bitmap.Width, bitmap.Height, 0, 0, 1, 1,
                       GDK_INTERP_NEAREST, 255);
  long diff = 0;
  // The two images may differ in bytes a pixel and in row padding, so each is stepped by its own
  // channel count and rowstride. Just the three colour bytes are compared.
  const int shot_channels = gdk_pixbuf_get_n_channels(shot);
  const int expected_channels = gdk_pixbuf_get_n_channels(expected);
  for (int y = 0; y < bitmap.Height; ++y) {
    const guchar* a = gdk_pixbuf_read_pixels(shot) +
                      static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(shot);
    const guchar* b = gdk_pixbuf_read_pixels(expected) +
                      static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(expected);
    for (int x = 0; x < bitmap.Width; ++x) {
      for (int c = 0; c < 3; ++c)
        diff += std::abs(a[x * shot_channels + c] - b[x * expected_channels + c]);
    }
  }
  g_object_unref(shot);
  g_object_unref(picture);
  g_object_unref(expected);
  // The limit is a mean difference below 2 for each colour byte, which forgives rounding in the
  // blending. For a 36 by 36 picture the sum must stay under 7776.
  return diff < static_cast<long>(bitmap.Width) * bitmap.Height * 3 * 2;
}

TEST_F(Backend, APanelTellsWhenItsWindowHasBeenPainted) {
  ButtonForm form(*g_application);
  int painted = 0;
  form.Holder.OnPaint = [&](TControl* sender) {
    EXPECT_EQ(sender, &form.Holder);
    ++painted;
  };
  form.Show();
  ASSERT_TRUE(RunUntil([&] { return painted > 0; }));
  Settle(100);
  // Paints caused by showing the form are let through first, so a higher count afterwards comes
  // from Refresh.
  const int before = painted;
  form.Holder.Refresh();
  EXPECT_TRUE(RunUntil([&] { return painted > before; }));
}

TEST_F(Backend, DrawingOutsideAPaintShowsThePictureAtOnceWithoutPainting) {
  ButtonForm form(*g_application);
  form.Show();
  // The form at 300,300 and the holder at 100,100 within it put the button at 400,400.
  ASSERT_TRUE(RunUntil([&] { return ShowsPicture(400, 400, artwork::kEnterCloseNormal); }));
  const int paints = form.Button.Paints;
  form.Button.Draw(artwork::kEnterCloseOver);
  ASSERT_TRUE(RunUntil([&] { return ShowsPicture(400, 400, artwork::kEnterCloseOver); }));
  // The new picture is on the screen while the count stands still, so Draw did not go through
  // Paint.
  EXPECT_EQ(form.Button.Paints, paints);
  form.Button.Invalidate();
  // Paint draws the normal picture again, so what Draw put there lasts until the next paint.
  ASSERT_TRUE(RunUntil([&] { return form.Button.Paints > paints; }));
  EXPECT_TRUE(RunUntil([&] { return ShowsPicture(400, 400, artwork::kEnterCloseNormal); }));
  form.Button.Draw(TBitmap{});
  Settle(100);
  EXPECT_TRUE(ShowsPicture(400, 400, artwork::kEnterCloseNormal))
      << "an empty picture draws nothing";
}

}  // namespace
}  // namespace tavrel::gtk
