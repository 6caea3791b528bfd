/*
 * Checks the rules for the names and notices of files the program saves, using strings alone.
 * Names are bounded in bytes, yet may be cut only between UTF-8 characters, and a short extension
 * survives the cut. A placement is driven as a dialogue: First gives the step to take, and After
 * turns the outcome of a move into the next step until it says Done or Keep. The notices are
 * searched for the facts a user needs.
 */
#include "platform/SavedFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PageGuard.h"

namespace tavrel {
namespace {

// 100 three-byte characters.
std::string Wide(int count = 100) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "\xE5\x90\x8D";
  return text;
}

// Steps from lead byte to lead byte, so a character cut off at the end shows as a length that
// passes the end of the text: a lone \xE5 asks for 3 bytes where 1 is left.
[[nodiscard]] bool WholeUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length > text.size())
      return false;
    i += length;
  }
  return true;
}

TEST(SavedFiles, NamesAreCutAtWholeCharactersKeepingAShortExtension) {
  struct Case {
    std::string name;
    std::size_t max;
    std::string expected;
  };
  const std::string wide = Wide();
  // A result may stay below the limit. With "a" in front and ".txt" behind, 239 of the 244 bytes
  // are left, which hold 79 whole characters of 3 bytes, so the name ends up 242 bytes long. Only
  // the last extension is kept: ".tar" goes with the cut text.
  const Case cases[] = {
      {"report.pdf", 255, "report.pdf"},
      {std::string(300, 'x') + ".pdf", 244, std::string(240, 'x') + ".pdf"},
      // The 81st character of 3 bytes would not fit beside the extension.
      {wide + ".tar.gz", 244, wide.substr(0, 240) + ".gz"},
      {"a" + wide + ".txt", 244, "a" + wide.substr(0, 237) + ".txt"},
      // No extension, or one too long to be a type, or nothing else: a plain cut.
      {wide, 244, wide.substr(0, 243)},
      {"x." + std::string(300, 'y'), 244, "x." + std::string(242, 'y')},
      {"." + std::string(300, 'z'), 244, "." + std::string(243, 'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 12) + " " + std::to_string(c.name.size()));
    const std::string fitted = FitFileName(c.name, c.max);
    EXPECT_EQ(fitted, c.expected);
    EXPECT_LE(fitted.size(), c.max);
    EXPECT_TRUE(WholeUtf8(fitted));
  }
}

// The offered name leaves room for the engine's temporary name beside it.
TEST(SavedFiles, OfferedDownloadNamesLeaveRoomForAnEngineSuffix) {
  const std::string suffix = ".wkdownload";
  // The suffix's 11 bytes come off the limit before the cut, so name and suffix together stay
  // within kMaxFileNameBytes although the name starts out with over 300 bytes.
  const std::string offered =
      SafeDownloadName("../" + Wide() + ".zip", kMaxFileNameBytes - suffix.size());
  EXPECT_LE((offered + suffix).size(), kMaxFileNameBytes);
  EXPECT_TRUE(offered.ends_with(".zip")) << offered;
  EXPECT_TRUE(WholeUtf8(offered));
  EXPECT_EQ(SafeDownloadName("thesis.odt", 100), "thesis.odt");
}

TEST(SavedFiles, NumberedNamesFitAndKeepTheExtension) {
  EXPECT_EQ(NumberedFileName("report.pdf", 2, 255), "report (2).pdf");
  EXPECT_EQ(NumberedFileName("archive", 99, 255), "archive (99)");
  EXPECT_EQ(NumberedFileName(".profile", 3, 255), ".profile (3)");
  // The name starts at 256 bytes. " (12)" and ".pdf" take 9 of the 255, and the 246 left hold
  // exactly 82 characters of 3 bytes: the stem pays for the number, not the extension.
  const std::string long_name = NumberedFileName(Wide(84) + ".pdf", 12, 255);
  EXPECT_EQ(long_name, Wide(82) + " (12).pdf");
  EXPECT_LE(long_name.size(), 255u);
}

TEST(SavedFiles, StoresAreSetAsideUnderNumberedNames) {
  EXPECT_EQ(SetAsideName("cookies.sqlite", 1), "cookies.sqlite.damaged");
  EXPECT_EQ(SetAsideName("cookies.sqlite", 3), "cookies.sqlite.damaged-3");
}

// Each outcome of the backend's moves, in turn, and the steps they lead to.
TEST(SavedFiles, APlacementTriesNumberedNamesAndKeepsTheFileWhenNothingWorks) {
  using Action = DownloadPlacement::Action;
  using Outcome = DownloadPlacement::Outcome;
  struct Case {
    std::string name;
    bool replace;
    std::vector<Outcome> outcomes;
    Action last;
    std::string last_name;
    bool ran_out;
  };
  // The bare name is the first try and the numbers run from 2, so kLastNumber refusals use up the
  // names there are.
  const std::vector<Outcome> all_taken(DownloadPlacement::kLastNumber, Outcome::NameTaken);
  const Case cases[] = {
      {"new", false, {Outcome::Placed}, Action::Done, "", false},
      {"replaced", true, {Outcome::Placed}, Action::Done, "", false},
      {"replace refused", true, {Outcome::Failed}, Action::Keep, "", false},
      {"taken", false, {Outcome::NameTaken}, Action::MoveWithoutReplacing, "taken (2)", false},
      {"taken twice",
       false,
       {Outcome::NameTaken, Outcome::NameTaken, Outcome::Placed},
       Action::Done,
       "",
       false},
      {"read-only", false, {Outcome::Failed}, Action::Keep, "", false},
      {"taken then full", false, {Outcome::NameTaken, Outcome::Failed}, Action::Keep, "", false},
      {"all taken", false, all_taken, Action::Keep, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadPlacement placement{c.name, c.replace};
    DownloadPlacement::Step step = placement.First();
    EXPECT_EQ(step.What, c.replace ? Action::Replace : Action::MoveWithoutReplacing);
    EXPECT_EQ(step.Name, c.name);
    for (const Outcome outcome : c.outcomes) {
      // Keep ends the dialogue, so an outcome listed after it means that the table or After is
      // wrong.
      ASSERT_NE(step.What, Action::Keep) << "a step after giving up";
      step = placement.After(outcome);
    }
    EXPECT_EQ(step.What, c.last);
    if (!c.last_name.empty()) {
      EXPECT_EQ(step.Name, c.last_name);
    }
    EXPECT_EQ(placement.NamesRanOut(), c.ran_out);
  }
}

TEST(SavedFiles, AllNumberedNamesAreTriedInOrderUpToTheLast) {
  DownloadPlacement placement{"a.bin", false};
  std::vector<std::string> tried{placement.First().Name};
  for (DownloadPlacement::Step step = placement.After(DownloadPlacement::Outcome::NameTaken);
       step.What == DownloadPlacement::Action::MoveWithoutReplacing;
       step = placement.After(DownloadPlacement::Outcome::NameTaken)) {
    tried.push_back(step.Name);
  }
  // Asserted rather than expected, since tried[1] is read next.
  ASSERT_EQ(tried.size(), static_cast<std::size_t>(DownloadPlacement::kLastNumber));
  EXPECT_EQ(tried[1], "a (2).bin");
  EXPECT_EQ(tried.back(), "a (99).bin");
}

TEST(SavedFiles, NoticesNameTheFileTheReasonAndWhereItIsKept) {
  const DownloadNotice full = NotSavedNotice("a.bin", DownloadProblem::DiskFull, "");
  EXPECT_NE(full.Text.find("a.bin"), std::string::npos);
  EXPECT_NE(full.Text.find("disk is full"), std::string::npos);
  const DownloadNotice other =
      NotSavedNotice("a.bin", DownloadProblem::Other, "Input/output error");
  EXPECT_NE(other.Text.find("Input/output error"), std::string::npos);
  const DownloadNotice kept =
      KeptNotice("a.bin", "/media/stick/.x/a.bin", DownloadProblem::NamesTaken, "");
  EXPECT_NE(kept.Text.find("/media/stick/.x/a.bin"), std::string::npos);
  // A file left in another place must not be announced like one that was not saved.
  EXPECT_NE(kept.Title, full.Title);
}

}  // namespace
}  // namespace tavrel
