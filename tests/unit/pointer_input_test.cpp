/*
 * Checks how presses on a container are passed to the pictures and labels in it that have no
 * window of their own, and how double clicks are recognised. The dispatcher finds the control
 * under the pointer, turns the container's coordinates into that control's, and remembers it until
 * the same button is released. The form's controls write their events into one log, so the tests
 * compare order, receiver and position together. The double-click counter and the button mapping
 * are tested without a form.
 */
#include "platform/PointerInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/Fakes.h"

namespace tavrel {
namespace {

using Lines = std::vector<std::string>;

// A panel holding a picture, a label over part of the picture, a hidden picture and a panel;
// every control writes its events into one log.
class PointerForm : public TForm {
 public:
  explicit PointerForm(TApplication& app) : TForm(app, "Form") {
    // Along x, Picture covers 10 to 110 and Caption 90 to 130, so they overlap from 90 to 110.
    // Hidden and Inner lie clear of both, and the stretch from 130 to 200 is bare Bar. The test
    // points depend on these bounds.
    Bar.SetBounds(0, 0, 300, 30);
    Picture.SetBounds(10, 0, 100, 30);
    Caption.SetBounds(90, 5, 40, 20);
    Hidden.SetBounds(200, 0, 50, 30);
    Hidden.Hide();
    Inner.SetBounds(250, 0, 50, 30);
    // The casts give the list one element type. Without them the pointers to different classes
    // would not form a list the loop can walk.
    for (TControl* control : {static_cast<TControl*>(&Bar), static_cast<TControl*>(&Picture),
                              static_cast<TControl*>(&Caption), static_cast<TControl*>(&Hidden),
                              static_cast<TControl*>(&Inner)}) {
      // The handlers run long after this loop, so they capture the name by value.
      const std::string name = control->Name();
      control->OnMouseDown = [this, name](TControl*, TMouseButton b, int x, int y) {
        Log.push_back(name + " down " + std::to_string(static_cast<int>(b)) + " " +
                      std::to_string(x) + "," + std::to_string(y));
      };
      control->OnMouseUp = [this, name](TControl*, TMouseButton b, int x, int y) {
        Log.push_back(name + " up " + std::to_string(static_cast<int>(b)) + " " +
                      std::to_string(x) + "," + std::to_string(y));
      };
      control->OnClick = [this, name](TControl*) { Log.push_back(name + " click"); };
      control->OnDblClick = [this, name](TControl*) { Log.push_back(name + " double"); };
    }
  }
  // Bar comes first because the controls below take its address as their parent.
  TPanel Bar{this, "Bar"};
  TImage Picture{&Bar, "Picture"};
  TLabel Caption{&Bar, "Caption"};
  TImage Hidden{&Bar, "Hidden"};
  TPanel Inner{&Bar, "Inner"};
  Lines Log;
};

class WindowlessDispatchTest : public ::testing::Test {
 protected:
  // Coordinates are those of Bar, the container given to the dispatcher, not of the control that
  // is hit.
  void Click(int x, int y, unsigned button = kPrimaryButton) {
    dispatch.Press(button, x, y, PressKind::Press);
    dispatch.Release(button, x, y);
  }
  fakes::FakePlatform platform;
  PointerForm form{platform.Application};
  WindowlessDispatch dispatch{form.Bar};
};

TEST_F(WindowlessDispatchTest, APressGoesToTheTopmostVisiblePictureOrLabelUnderThePointer) {
  struct Case {
    const char* Name;
    int X;
    int Y;
    Lines Expected;
  };
  // A position in the log is the point minus the control's corner: (15, 7) on Picture at (10, 0)
  // gives 5,7, and (95, 7) on Caption at (90, 5) gives 5,2. The digit before it is the button's
  // enum value, 0 for left.
  const Case cases[] = {
      {"a picture, in its own coordinates",
       15,
       7,
       {"Picture down 0 5,7", "Picture up 0 5,7", "Picture click"}},
      {"the label over the picture",
       95,
       7,
       {"Caption down 0 5,2", "Caption up 0 5,2", "Caption click"}},
      {"a hidden picture is not there",
       210,
       7,
       {"Bar down 0 210,7", "Bar up 0 210,7", "Bar click"}},
      {"a control with a window of its own takes its presses itself",
       260,
       7,
       {"Bar down 0 260,7", "Bar up 0 260,7", "Bar click"}},
      {"off every control, the container",
       150,
       20,
       {"Bar down 0 150,20", "Bar up 0 150,20", "Bar click"}},
  };
  for (const Case& c : cases) {
    form.Log.clear();
    Click(c.X, c.Y);
    EXPECT_EQ(form.Log, c.Expected) << c.Name;
  }
}

TEST_F(WindowlessDispatchTest, OnlyALeftPressAndReleaseOnTheSameControlClick) {
  // The right button is logged as 1 and the middle one as 2. Both give a press and a release, but
  // no click.
  Click(15, 7, kSecondaryButton);
  Click(15, 7, kMiddleButton);
  EXPECT_EQ(form.Log, (Lines{"Picture down 1 5,7", "Picture up 1 5,7", "Picture down 2 5,7",
                             "Picture up 2 5,7"}));
  form.Log.clear();
  // Released off the picture: the picture hears of the release, where it was, and no click.
  dispatch.Press(kPrimaryButton, 15, 7, PressKind::Press);
  // The release goes to Picture, which took the press, although the pointer is now over bare Bar.
  // Its x is 150 - 10 = 140, outside the picture.
  dispatch.Release(kPrimaryButton, 150, 7);
  EXPECT_EQ(form.Log, (Lines{"Picture down 0 5,7", "Picture up 0 140,7"}));
  form.Log.clear();
  // Another button's release does not end the press.
  dispatch.Press(kPrimaryButton, 15, 7, PressKind::Press);
  // The right button's release leaves no line in the log, and the left press stays open for its
  // own release.
  dispatch.Release(kSecondaryButton, 15, 7);
  dispatch.Release(kPrimaryButton, 15, 7);
  EXPECT_EQ(form.Log, (Lines{"Picture down 0 5,7", "Picture up 0 5,7", "Picture click"}));
  form.Log.clear();
  dispatch.Release(kPrimaryButton, 15, 7);
  EXPECT_TRUE(form.Log.empty()) << "a release without its press";
}

TEST_F(WindowlessDispatchTest, ADoubleClickStandsInPlaceOfItsSecondPress) {
  Click(15, 7);
  // This press writes nothing yet, because the double click that may follow takes its place. The
  // DoubleClick call then logs "double" before the press, and the release that ends it adds no
  // second click.
  dispatch.Press(kPrimaryButton, 15, 7, PressKind::SecondOfDouble);
  dispatch.Press(kPrimaryButton, 15, 7, PressKind::DoubleClick);
  dispatch.Release(kPrimaryButton, 15, 7);
  EXPECT_EQ(form.Log, (Lines{"Picture down 0 5,7", "Picture up 0 5,7", "Picture click",
                             "Picture double", "Picture down 0 5,7", "Picture up 0 5,7"}));
  // A right double click is a press again, with no double click of the control.
  form.Log.clear();
  dispatch.Press(kSecondaryButton, 15, 7, PressKind::DoubleClick);
  dispatch.Release(kSecondaryButton, 15, 7);
  EXPECT_EQ(form.Log, (Lines{"Picture down 1 5,7", "Picture up 1 5,7"}));
}

TEST_F(WindowlessDispatchTest, ASecondPressWhoseDoubleClickNeverCameIsStillAPress) {
  // The press is held back until it is clear that no double click comes. The release then delivers
  // it first, at its own point (15, 7), followed by the release at (16, 8) and the click.
  dispatch.Press(kPrimaryButton, 15, 7, PressKind::SecondOfDouble);
  EXPECT_TRUE(form.Log.empty());
  dispatch.Release(kPrimaryButton, 16, 8);
  EXPECT_EQ(form.Log, (Lines{"Picture down 0 5,7", "Picture up 0 6,8", "Picture click"}));
}

TEST(DoubleClickCounter, CountsTheSecondPressByTheToolkitsRule) {
  using Press = DoubleClickCounter::Press;
  // The interval is exclusive: in "too late" the gap is exactly 400 and does not count.
  constexpr unsigned kInterval = 400;
  // The distance is checked per press pair: a move of 2 and 4 passes, while a move of 6 along x is
  // too far.
  constexpr int kDistance = 5;
  struct Case {
    const char* Name;
    std::vector<Press> Presses;
    std::vector<bool> Second;
  };
  // A press lists its time, window, button, x and y. A quick third press clears what was
  // remembered, so the press at 1300 counts as a first one though it comes just 100 later. In the
  // last case the press at 1900 comes 800 after the one before, which makes it a first press and
  // the one at 2000 its second.
  const Case cases[] = {
      {"a double click", {{1000, 7, 1, 10, 10}, {1300, 7, 1, 12, 14}}, {false, true}},
      {"too late", {{1000, 7, 1, 10, 10}, {1400, 7, 1, 10, 10}}, {false, false}},
      {"too far", {{1000, 7, 1, 10, 10}, {1100, 7, 1, 16, 10}}, {false, false}},
      {"another window", {{1000, 7, 1, 10, 10}, {1100, 8, 1, 10, 10}}, {false, false}},
      {"another button", {{1000, 7, 1, 10, 10}, {1100, 7, 3, 10, 10}}, {false, false}},
      {"a third quick press is none, and starts over",
       {{1000, 7, 1, 10, 10}, {1100, 7, 1, 10, 10}, {1200, 7, 1, 10, 10}, {1300, 7, 1, 10, 10}},
       {false, true, false, false}},
      {"after a double click's triple time, a new double click",
       {{1000, 7, 1, 10, 10}, {1100, 7, 1, 10, 10}, {1900, 7, 1, 10, 10}, {2000, 7, 1, 10, 10}},
       {false, true, false, true}},
  };
  for (const Case& c : cases) {
    // The counter remembers earlier presses, so each case needs a new one.
    DoubleClickCounter counter;
    std::vector<bool> second;
    for (const Press& press : c.Presses)
      second.push_back(counter.Count(press, kInterval, kDistance));
    EXPECT_EQ(second, c.Second) << c.Name;
  }
}

TEST(MouseButtons, ToolkitButtonsAreTheControlsButtons) {
  EXPECT_EQ(MouseButtonOf(kPrimaryButton), TMouseButton::mbLeft);
  EXPECT_EQ(MouseButtonOf(kMiddleButton), TMouseButton::mbMiddle);
  EXPECT_EQ(MouseButtonOf(kSecondaryButton), TMouseButton::mbRight);
  // Button number 8 is reported as left too, so a caller cannot tell it from the primary button by
  // this result.
  EXPECT_EQ(MouseButtonOf(8), TMouseButton::mbLeft);
}

}  // namespace
}  // namespace tavrel
