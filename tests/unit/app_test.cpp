/*
 * Runs the whole start-up, RunApplication, on a fake toolkit and fake services, and watches it
 * through hooks that the fakes call on the way. OnCreateForm records the windows as they are made
 * or interrupts the making with a throw, while OnRun looks at the live forms from inside the
 * message loop. That look has to happen there, because Form1 and Form3 are null again once
 * RunApplication returns. The toolkit's log then shows the order of calls across the windows.
 */
#include "core/App.h"

#include <gtest/gtest.h>

#include "core/CleanCache.h"
#include "core/EnterForm.h"
#include "core/GameForm.h"
#include "fakes/Fakes.h"

namespace tavrel {
namespace {

TEST(StartUp, ShowsTheLauncherKeepsTheGameWindowHiddenAndReturnsZero) {
  fakes::FakeToolkit toolkit;
  fakes::FakeServices services;
  bool checked = false;
  std::vector<std::string> created;
  toolkit.OnCreateForm = [&](TForm& form) { created.push_back(form.Name()); };
  toolkit.OnRun = [&](TApplication& app) {
    // A failed ASSERT leaves only this lambda, so checked stays false and the test also fails
    // after the run.
    ASSERT_TRUE(Form1);
    ASSERT_TRUE(Form2);
    EXPECT_EQ(app.MainForm(), Form1);
    EXPECT_TRUE(app.MainFormOnTaskBar);
    EXPECT_TRUE(Form1->Visible());
    EXPECT_EQ(Form1->BoundsRect(), (TRect{360, 125, 1134, 691}));
    EXPECT_FALSE(Form2->Visible());
    ASSERT_TRUE(Form3);
    EXPECT_FALSE(Form3->Visible());
    EXPECT_EQ(toolkit.Browser(Form2->WebBrowser1).Navigations,
              (std::vector<std::string>{"about:blank"}));
    EXPECT_EQ(ChannelId, kBuildChannelId);
    checked = true;
  };
  EXPECT_EQ(RunApplication(toolkit, services), 0);
  EXPECT_TRUE(checked);
  // The cache dialog is made, hidden, between the launcher and the game window.
  EXPECT_EQ(created, (std::vector<std::string>{"Form1", "Form3", "Form2"}));
  // The launcher is made (and its login page requested) before the game window.
  const auto& lines = toolkit.Log.Lines();
  const auto login = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("Form1.WebBrowser1 Navigate http");
  });
  const auto game = std::find(lines.begin(), lines.end(), "Form2.WebBrowser1 Navigate about:blank");
  // With no login line in the log, login would be end() and this comparison would fail too.
  EXPECT_LT(login, game);
  EXPECT_TRUE(toolkit.Log.With("App ShowException").empty());
  EXPECT_EQ(Form1, nullptr);
  EXPECT_EQ(Form3, nullptr);
}

TEST(StartUp, AnEscapingExceptionIsShownOnceAndStillReturnsZero) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    const char* shown;
  };
  const Case cases[] = {
      {"the toolkit's own error", [] { throw Exception("no display"); }, "no display"},
      {"a standard error", [] { throw std::runtime_error("ignored"); }, ""},
      {"anything else", [] { throw 42; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::FakeToolkit toolkit;
    fakes::FakeServices services;
    // The throw comes while Form2, the last window, is being made, so the message loop is not
    // reached.
    toolkit.OnCreateForm = [&](TForm& form) {
      if (form.Name() == "Form2")
        c.raise();
    };
    EXPECT_EQ(RunApplication(toolkit, services), 0);
    // Only the toolkit's own Exception has its text shown; the other two leave the log line ending
    // in a space.
    EXPECT_EQ(toolkit.Log.With("App ShowException"),
              (std::vector<std::string>{std::string("App ShowException ") + c.shown}));
    EXPECT_TRUE(toolkit.Log.With("App RunMessageLoop").empty());
  }
}

}  // namespace
}  // namespace tavrel
