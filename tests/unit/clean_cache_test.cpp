/*
 * Checks the dialog that clears caches, from the text that confirms the cleaning to the lines it
 * reports. A typed "yes" enables the button, a click checks the text again, and only a checked
 * browser box leads to a removal request. The removal ends later, when the fake services'
 * FinishCleanings is called, and the result line and the end of the wait cursor come only then.
 * The tests therefore click first, look at the state in between, and finish the cleaning
 * afterwards.
 */
#include "core/CleanCache.h"

#include <gtest/gtest.h>

#include "core/GameForm.h"
#include "fakes/Fakes.h"

namespace tavrel {
namespace {

using Lines = std::vector<std::string>;

// Letter case is ignored but length and spaces count. The last text spells its middle letter as
// the two UTF-8 bytes of an accented e, which must not pass for a plain one.
TEST(ConfirmsCleaning, ExactlyYesInAnyCaseWithNothingTrimmed) {
  const struct {
    const char* text;
    bool confirms;
  } cases[] = {
      {"yes", true},   {"YES", true},   {"yEs", true},   {"", false},   {"ye", false},
      {" yes", false}, {"yes ", false}, {"yess", false}, {"no", false}, {"y\xC3\xA9s", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConfirmsCleaning(c.text), c.confirms) << '"' << c.text << '"';
  }
}

class CleanCacheDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = std::make_unique<TForm3>(platform.Application);
    game = std::make_unique<TForm2>(platform.Application);
    Form2 = game.get();
  }
  // Form2 points to a window the fixture owns, so it is cleared before that window is destroyed.
  void TearDown() override { Form2 = nullptr; }
  void Type(const std::string& text) { dialog->Edit1.TextEditedByUser(text); }

  // Declared first and so destroyed last, because both windows are built on its Application.
  fakes::FakePlatform platform;
  std::unique_ptr<TForm3> dialog;
  std::unique_ptr<TForm2> game;
};

TEST_F(CleanCacheDialogTest, BuiltHiddenAsDescribed) {
  EXPECT_FALSE(dialog->Visible());
  EXPECT_TRUE(dialog->DialogFrame);
  EXPECT_EQ(dialog->Caption(), "清理缓存");
  EXPECT_EQ(dialog->Width(), 330);
  EXPECT_EQ(dialog->Height(), 337);
  EXPECT_EQ(dialog->CheckBox1.Caption(), "清理浏览器缓存");
  EXPECT_FALSE(dialog->CheckBox1.Checked());
  EXPECT_EQ(dialog->CheckBox2.Caption(), "清理Flash缓存");
  // This box starts checked and the browser box does not, so a first run with untouched boxes asks
  // for no browser removal.
  EXPECT_TRUE(dialog->CheckBox2.Checked());
  EXPECT_EQ(dialog->Label1.Caption(), "该操作会删除缓存中所有的文件和状态，是否继续清理缓存？");
  EXPECT_EQ(dialog->Label2.Caption(), "若继续，在输入框中输入\"YES\":");
  EXPECT_EQ(dialog->Button1.Caption(), "清理缓存");
  EXPECT_FALSE(dialog->Button1.Enabled());
  EXPECT_TRUE(dialog->Edit1.Text().empty());
  EXPECT_TRUE(dialog->ListBox1.Items().empty());
  for (const int height :
       {dialog->Label1.FontHeight, dialog->Label2.FontHeight, dialog->CheckBox1.FontHeight,
        dialog->Edit1.FontHeight, dialog->Button1.FontHeight, dialog->ListBox1.FontHeight}) {
    EXPECT_EQ(height, 16);
  }
}

TEST_F(CleanCacheDialogTest, ButtonFollowsTheTypedText) {
  // Each text replaces the one before, so the steps also show the button going off again, from
  // "YES" to "YESS" and from "yes" to nothing.
  for (const auto& [text, enabled] : std::vector<std::pair<std::string, bool>>{{"Y", false},
                                                                               {"YE", false},
                                                                               {"YES", true},
                                                                               {"YESS", false},
                                                                               {"yes", true},
                                                                               {"", false}}) {
    Type(text);
    EXPECT_EQ(dialog->Button1.Enabled(), enabled) << text;
  }
}

TEST_F(CleanCacheDialogTest, CleaningRemovesTheBrowserCacheOnlyWhenItsBoxIsChecked) {
  Type("Yes");
  dialog->Button1.Click();
  EXPECT_TRUE(platform.Services.Log.With("DeleteBrowserCache").empty());
  EXPECT_TRUE(dialog->ListBox1.Items().empty()) << "the Flash box reports nothing it did not do";

  dialog->CheckBox1.CheckedByUser(true);
  // The earlier click is wiped from the log, so the cursor lines checked below belong to this run
  // alone.
  platform.Toolkit.Log.Clear();
  dialog->Button1.Click();
  EXPECT_EQ(platform.Services.Log.With("DeleteBrowserCache").size(), 1u);
  EXPECT_EQ(platform.Toolkit.Log.With("App WaitCursor"), (Lines{"App WaitCursor on"}));
  EXPECT_TRUE(dialog->ListBox1.Items().empty()) << "success reported before the removal is over";
  platform.Services.FinishCleanings(true);
  EXPECT_EQ(dialog->ListBox1.Items(), (Lines{"浏览器缓存清理成功！"}));
  EXPECT_EQ(platform.Toolkit.Log.With("App WaitCursor"),
            (Lines{"App WaitCursor on", "App WaitCursor off"}));
  // It neither closes itself nor clears its fields; a second run adds a second line, a run that
  // failed none.
  dialog->Button1.Click();
  platform.Services.FinishCleanings(true);
  EXPECT_EQ(dialog->ListBox1.Items().size(), 2u);
  dialog->Button1.Click();
  // False stands for a removal that failed, and the list stays at two lines.
  platform.Services.FinishCleanings(false);
  EXPECT_EQ(dialog->ListBox1.Items().size(), 2u);
  EXPECT_EQ(dialog->Edit1.Text(), "Yes");
  EXPECT_TRUE(dialog->CheckBox1.Checked());
}

// The button was enabled by "yes" and stays so when the text changes without its event. The
// handler has to test the text itself, or this click would start a removal.
TEST_F(CleanCacheDialogTest, AClickReChecksTheText) {
  dialog->CheckBox1.CheckedByUser(true);
  Type("yes");
  dialog->Edit1.SetText("no");  // changed without the change event
  dialog->Button1.Click();
  EXPECT_TRUE(platform.Services.Log.With("DeleteBrowserCache").empty());
  EXPECT_TRUE(dialog->ListBox1.Items().empty());
}

}  // namespace
}  // namespace tavrel
