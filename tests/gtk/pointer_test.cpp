// The pointer on controls: a skinned button's press, crossings and release, clicks and double
// clicks on pictures without a window of their own.
#include <string>
#include <vector>

// Last: it brings Xlib's macros.
#include "harness/Backend.h"

namespace tavrel::gtk {
namespace {

TEST_F(Backend, ASkinnedButtonKeepsThePressItBeganUntilTheRelease) {
  ButtonForm form(*g_application);
  form.Show();
  ASSERT_TRUE(RunUntil([&] { return form.Button.Paints > 0; }));
  auto& events = form.Button.Events;
  ASSERT_TRUE(events.empty());
  const int bx = 300 + 100;
  const int by = 300 + 100;
  PointerTo(bx + 5, by + 6);
  ASSERT_TRUE(RunUntil([&] { return events.size() == 1; }));
  Button(1, true);
  ASSERT_TRUE(RunUntil([&] { return events.size() == 2; }));
  PointerTo(bx + 60, by + 6);
  ASSERT_TRUE(RunUntil([&] { return events.size() == 3; }));
  Button(1, false);
  ASSERT_TRUE(RunUntil([&] { return events.size() == 4; }));
  Settle(200);
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "down 0 5,6", "leave", "up 0 60,6"}));

  events.clear();
  PointerTo(bx + 36, by + 36);  // just outside
  PointerTo(bx + 35, by + 35);
  Button(3, true);
  Button(3, false);
  PointerTo(bx + 100, by + 35);
  ASSERT_TRUE(RunUntil([&] { return events.size() == 4; }));
  Settle(100);
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "down 1 35,35", "up 1 35,35", "leave"}));

  // A picture without a window of its own hands its presses to its handlers through the form.
  PointerTo(300 + 210, 300 + 120);
  Button(1, true);
  Button(1, false);
  ASSERT_TRUE(RunUntil([&] { return form.PictureDowns.size() == 2; }));
  EXPECT_EQ(form.PictureDowns, (std::vector<std::string>{"10,20", "click"}));
}

TEST_F(Backend, ADoubleClickStandsInPlaceOfItsSecondPress) {
  ClickForm form(*g_application);
  form.Show();
  ASSERT_TRUE(
      RunUntil([&] { return gtk_widget_get_mapped(reinterpret_cast<GtkWidget*>(form.Handle())); }));
  PointerTo(200 + 15, 200 + 7);
  Button(1, true);
  Button(1, false);
  Button(1, true);
  Button(1, false);
  ASSERT_TRUE(RunUntil([&] { return form.Events.size() >= 4; }));
  Settle(200);
  EXPECT_EQ(form.Events, (std::vector<std::string>{"down 5,7", "click", "double", "down 5,7"}));
  // Off the picture, the panel takes the press itself.
  form.Events.clear();
  PointerTo(200 + 150, 200 + 20);
  Button(1, true);
  Button(1, false);
  ASSERT_TRUE(RunUntil([&] { return !form.Events.empty(); }));
  EXPECT_EQ(form.Events, (std::vector<std::string>{"bar 150,20"}));
}

}  // namespace
}  // namespace tavrel::gtk
