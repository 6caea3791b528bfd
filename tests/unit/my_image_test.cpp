/*
 * Checks a button drawn from three skins, by sending it mouse calls directly and reading back
 * which bitmaps the fake toolkit recorded. Drawing and clicking are tested together, since a
 * release both redraws the button and decides on the click. That decision compares the release
 * point with the size of the normal skin. The fixture gives each test a realized form with skins
 * and a counting click handler.
 */
#include "core/MyImage.h"

#include <gtest/gtest.h>

#include "fakes/Fakes.h"

namespace tavrel {
namespace {

// Panel is declared before Button, so it is already constructed when Button receives its address,
// and it is destroyed after Button.
class TestForm : public TForm {
 public:
  explicit TestForm(TApplication& app) : TForm(app, "Form") {}
  TPanel Panel{this, "Panel"};
  TGraphicControl1 Button{&Panel, "Button"};
  void Make() { Realize(); }
};

// The skins share one size, 30 x 20, smaller than the button's starting 50 x 50, so that a test
// can tell which of the two sizes a click is measured against.
const TBitmap kNormal{"normal", 30, 20};
const TBitmap kOver{"over", 30, 20};
const TBitmap kDown{"down", 30, 20};

class SkinnedButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.Button.SetSkinNormal(&kNormal);
    form.Button.SetSkinOver(&kOver);
    form.Button.SetSkinDown(&kDown);
    form.Make();
    form.Button.SetOnClick([this](TControl* sender) {
      ++clicks;
      EXPECT_EQ(sender, &form.Button);
    });
  }
  // Returns the whole record in drawing order. It grows until a test clears it, and the tests that
  // compare full lists rely on SetUp leaving it empty.
  std::vector<std::string> Drawn() {
    std::vector<std::string> names;
    for (const TBitmap& b : platform.Toolkit.Graphic(form.Button).Drawn)
      names.push_back(b.Resource);
    return names;
  }
  fakes::FakePlatform platform;
  // The form takes its application from platform, so platform must be declared first and outlive
  // it.
  TestForm form{platform.Application};
  int clicks = 0;
};

TEST_F(SkinnedButtonTest, StartsAtFiftyByFiftyWithoutHandler) {
  TestForm fresh(platform.Application);
  EXPECT_EQ(fresh.Button.BoundsRect(), (TRect{0, 0, 50, 50}));
  EXPECT_FALSE(fresh.Button.OnClick);
  EXPECT_TRUE(fresh.Button.SkinNormal().Empty());
}

TEST_F(SkinnedButtonTest, PressAndReleaseInsideClicksOnce) {
  form.Button.MouseEnter();
  form.Button.MouseDown(TMouseButton::mbLeft, 5, 5);
  form.Button.MouseUp(TMouseButton::mbLeft, 5, 5);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"over", "down", "over"}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(SkinnedButtonTest, ReleaseOutsideAfterLeavingDoesNotClick) {
  form.Button.MouseEnter();
  form.Button.MouseDown(TMouseButton::mbLeft, 5, 5);
  form.Button.MouseLeave();
  form.Button.MouseUp(TMouseButton::mbLeft, 40, 5);
  // The last "over" comes from the release, which draws that skin even though the pointer has
  // left. The point x = 40 lies inside the 50-wide control but beyond the 30-wide skin, so no
  // click follows.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"over", "down", "normal", "over"}));
  EXPECT_EQ(clicks, 0);
}

TEST_F(SkinnedButtonTest, ReleasePointsAgainstNormalSkinSizeInclusive) {
  // The control is 50 x 50 but the normal skin 30 x 20: the skin decides.
  const std::tuple<int, int, bool> cases[] = {
      {0, 0, true},    {30, 20, true},  {30, 0, true},   {0, 20, true},   {31, 10, false},
      {10, 21, false}, {-1, 10, false}, {10, -1, false}, {40, 40, false},
  };
  for (const auto& [x, y, clicks_expected] : cases) {
    // The counter is reset for each row, so one row's click cannot hide a missing or extra click
    // in the next.
    clicks = 0;
    form.Button.MouseDown(TMouseButton::mbLeft, 1, 1);
    form.Button.MouseUp(TMouseButton::mbLeft, x, y);
    EXPECT_EQ(clicks, clicks_expected ? 1 : 0) << x << "," << y;
  }
}

TEST_F(SkinnedButtonTest, OtherButtonsShowNoPressAndNeverClick) {
  for (TMouseButton b : {TMouseButton::mbRight, TMouseButton::mbMiddle}) {
    // The record is cleared for each button, because the list must show that the press drew
    // nothing and that the single "over" came from the release.
    platform.Toolkit.Graphic(form.Button).Drawn.clear();
    form.Button.MouseDown(b, 5, 5);
    form.Button.MouseUp(b, 5, 5);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"over"}));
  }
  EXPECT_EQ(clicks, 0);
}

TEST_F(SkinnedButtonTest, RepaintShowsNormalSkinWhateverTheMouseDid) {
  form.Button.MouseDown(TMouseButton::mbLeft, 5, 5);
  form.Button.Paint();
  EXPECT_EQ(Drawn().back(), "normal");
}

TEST_F(SkinnedButtonTest, OnlyNormalSkinChangeRepaintsAndNullIsIgnored) {
  auto& peer = platform.Toolkit.Graphic(form.Button);
  // Invalidations are compared with this starting count, so whatever SetUp already caused does not
  // matter.
  const int before = peer.Invalidations;
  const TBitmap other{"other", 30, 20};
  form.Button.SetSkinOver(&other);
  form.Button.SetSkinDown(&other);
  EXPECT_EQ(peer.Invalidations, before);
  form.Button.SetSkinNormal(&other);
  EXPECT_EQ(peer.Invalidations, before + 1);
  form.Button.SetSkinNormal(nullptr);
  form.Button.SetSkinOver(nullptr);
  EXPECT_EQ(form.Button.SkinNormal(), other);
  EXPECT_EQ(form.Button.SkinOver(), other);
}

TEST_F(SkinnedButtonTest, SkinsAreCopies) {
  TBitmap mine{"mine", 10, 10};
  form.Button.SetSkinNormal(&mine);
  // Changing the caller's bitmap after the call must not reach the button.
  mine.Resource = "changed";
  EXPECT_EQ(form.Button.SkinNormal().Resource, "mine");
}

TEST_F(SkinnedButtonTest, EmptySkinsClickOnlyAtOrigin) {
  TestForm bare(platform.Application);
  bare.Make();
  int bare_clicks = 0;
  bare.Button.SetOnClick([&](TControl*) { ++bare_clicks; });
  // With no skin the size is 0 x 0, and the inclusive comparison leaves (0, 0) as the one point
  // that clicks. No press comes before these releases: the click is decided by the release alone.
  bare.Button.MouseUp(TMouseButton::mbLeft, 1, 0);
  bare.Button.MouseUp(TMouseButton::mbLeft, 0, 1);
  EXPECT_EQ(bare_clicks, 0);
  bare.Button.MouseUp(TMouseButton::mbLeft, 0, 0);
  EXPECT_EQ(bare_clicks, 1);
}

TEST_F(SkinnedButtonTest, WithoutHandlerOnlyDraws) {
  form.Button.SetOnClick(nullptr);
  form.Button.MouseDown(TMouseButton::mbLeft, 5, 5);
  form.Button.MouseUp(TMouseButton::mbLeft, 5, 5);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"down", "over"}));
}

}  // namespace
}  // namespace tavrel
