/*
 * Checks the limits placed on what a page may cause: the names of downloaded files, the number of
 * popups, requests that need a user gesture, downloads that need a navigation by the player, and
 * script dialogs in a hidden window. The limits are independent of each other. Those that depend
 * on time are given it as an argument, in milliseconds, so the tests need no real clock and can
 * hit the exact edges.
 */
#include "platform/PageGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrel {
namespace {

TEST(PageGuard, DownloadNamesLoseWhatCouldReachOtherFilesOrHide) {
  struct Case {
    std::string suggested;
    std::string expected;
  };
  // The part after the last slash or backslash is kept, control characters are dropped, and dots
  // and spaces at the front are removed. If nothing is left, the name is "download". An escape
  // sequence loses just its control byte, so "[31m" stays as ordinary text.
  const Case cases[] = {
      {"thesis.odt", "thesis.odt"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\boot.ini", "boot.ini"},
      {".profile", "profile"},
      {" . .hidden ", "hidden"},
      {"re\nport\x7F.pdf", "report.pdf"},
      {"\x1B[31mred.txt", "[31mred.txt"},
      {"名前 一覧.txt", "名前 一覧.txt"},
      {"", "download"},
      {"..", "download"},
      {"dir/", "download"},
      {"\n\t", "download"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(SafeDownloadName(c.suggested), c.expected);
  }
}

TEST(PageGuard, LongDownloadNamesAreCutAtWholeCharacters) {
  // 100 three-byte characters: 300 bytes; the cut keeps 85 of them.
  std::string wide;
  for (int i = 0; i < 100; ++i)
    wide += "\xE5\x90\x8D";
  const std::string name = SafeDownloadName(wide);
  EXPECT_EQ(name.size(), 255u);
  EXPECT_EQ(name, wide.substr(0, 255));
  const std::string shifted = SafeDownloadName("a" + wide);
  // The limit is 255 bytes. After the one-byte "a", 84 characters of three bytes make 253; another
  // would make 256, so the cut comes two bytes early and does not split a character.
  EXPECT_EQ(shifted.size(), 253u);
  EXPECT_EQ(SafeDownloadName(std::string(400, 'x')), std::string(255, 'x'));
}

TEST(PageGuard, PopupsAreBoundedInNumberAndRate) {
  PopupLimit limit;
  // A loop of 300 opens gets four windows in its second.
  int opened = 0;
  for (int i = 0; i < 300; ++i)
    opened += limit.TryOpen(1000) ? 1 : 0;
  EXPECT_EQ(opened, 4);
  // Time 1999 is still within one second of the four windows opened at 1000.
  EXPECT_FALSE(limit.TryOpen(1999));
  // A second later four more, and then the number open stops it.
  for (int i = 0; i < 300; ++i)
    opened += limit.TryOpen(2000) ? 1 : 0;
  EXPECT_EQ(opened, 8);
  // By 5000 the rate would permit another window, but eight are open, and that is the limit on the
  // number.
  EXPECT_FALSE(limit.TryOpen(5000));
  EXPECT_EQ(limit.Open(), 8u);
  // A window closed makes room for one.
  limit.Closed();
  EXPECT_TRUE(limit.TryOpen(5000));
  EXPECT_FALSE(limit.TryOpen(5000));
  // More closings are reported than there are windows open. The count must stop at zero, as an
  // unsigned value would otherwise wrap to a huge one and block later popups.
  for (int i = 0; i < 20; ++i)
    limit.Closed();
  EXPECT_EQ(limit.Open(), 0u);
}

TEST(PageGuard, AGestureAllowsOneRequestShortlyAfterIt) {
  GestureGate gate;
  EXPECT_FALSE(gate.Take(0)) << "no gesture yet";
  gate.Gesture(100);
  EXPECT_TRUE(gate.Take(200));
  EXPECT_FALSE(gate.Take(300)) << "a gesture is used once";
  gate.Gesture(1000);
  // The age limit is inclusive: exactly kFreshMs still passes, as the later case shows, and one
  // millisecond more does not.
  EXPECT_FALSE(gate.Take(1000 + GestureGate::kFreshMs + 1)) << "a stale gesture";
  gate.Gesture(9000);
  // A second gesture renews the time but does not add a second permission. The first Take succeeds
  // by the age of the newer gesture, and the next one fails.
  gate.Gesture(9001);
  EXPECT_TRUE(gate.Take(9001 + GestureGate::kFreshMs));
  EXPECT_FALSE(gate.Take(9002 + GestureGate::kFreshMs));
}

TEST(PageGuard, OnlyANavigationThePlayerStartedLatelyMayDownload) {
  PlayerNavigations started;
  EXPECT_FALSE(started.StartedByPlayer("http://a/file.zip", 0, false)) << "nothing started";
  started.Started("http://a/file.zip", 1000);
  // The last argument asks to use the record up. A question about another address must leave this
  // one in place, even with true.
  EXPECT_FALSE(started.StartedByPlayer("http://a/other.zip", 1000, true)) << "another address";
  EXPECT_TRUE(started.StartedByPlayer("http://a/file.zip", 1500, false)) << "asked, kept";
  EXPECT_TRUE(started.StartedByPlayer("http://a/file.zip", 1500, true)) << "used up";
  EXPECT_FALSE(started.StartedByPlayer("http://a/file.zip", 1600, true)) << "one click, one file";

  started.Started("http://a/old.zip", 2000);
  // The record is kKeptMs + 1 old here. The failed question also removes it, so asking again with
  // an earlier time does not bring it back.
  EXPECT_FALSE(
      started.StartedByPlayer("http://a/old.zip", 2001 + PlayerNavigations::kKeptMs, false))
      << "too long ago";
  EXPECT_FALSE(started.StartedByPlayer("http://a/old.zip", 2000, false)) << "forgotten for good";

  // Many clicks keep only the newest few.
  for (std::size_t i = 0; i <= PlayerNavigations::kKept; ++i)
    started.Started("http://a/" + std::to_string(i), 3000);
  // The loop adds kKept + 1 addresses, one more than are remembered. That pushes out number 0 and
  // leaves number 1 as the oldest.
  EXPECT_FALSE(started.StartedByPlayer("http://a/0", 3000, false));
  EXPECT_TRUE(started.StartedByPlayer("http://a/1", 3000, false));
}

TEST(PageGuard, AHiddenWindowDismissesScriptDialogsAndLetsThePageGo) {
  struct Case {
    ScriptDialog Dialog;
    bool Confirmed;
  };
  // Confirming an alert merely closes it, and confirming BeforeUnload lets the page be left.
  // Confirm and Prompt are answered as cancelled, so a page gets no consent that nobody gave.
  const Case cases[] = {
      {ScriptDialog::Alert, true},
      {ScriptDialog::Confirm, false},
      {ScriptDialog::Prompt, false},
      {ScriptDialog::BeforeUnload, true},
  };
  for (const Case& c : cases) {
    const ScriptDialogAnswer answer = HiddenWindowAnswer(c.Dialog);
    EXPECT_EQ(answer.Confirmed, c.Confirmed) << static_cast<int>(c.Dialog);
    EXPECT_FALSE(answer.Entered) << "nothing typed";
  }
}

}  // namespace
}  // namespace tavrel
