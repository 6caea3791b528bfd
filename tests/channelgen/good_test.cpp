// A small catalogue compiled by channelgen for channel 9, read back through the program's
// interface.
#include "core/Channels.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tavrel {
namespace {

// Checks a generated channel table against known values: the order of its rows, lookup by id, and
// the text and opening method of the fields. Both tests only read, through ChannelRows and
// FindChannel, so neither depends on the other having run.
TEST(GeneratedCatalogue, KeepsRowsInFileOrder) {
  std::vector<std::int32_t> ids;
  for (const auto& row : ChannelRows()) {
    ids.push_back(row.Id);
  }
  // The ids are deliberately out of numeric order, so a sorted table would fail. The extremes test
  // the generated literals: in C++ -2147483648 is a minus applied to 2147483648, which does not
  // fit a 32-bit int.
  const std::vector<std::int32_t> expected = {7, -3, std::numeric_limits<std::int32_t>::max(),
                                              std::numeric_limits<std::int32_t>::min()};
  EXPECT_EQ(ids, expected);
  // The build's channel need not have a row.
  EXPECT_EQ(kBuildChannelId, 9);
  EXPECT_EQ(FindChannel(kBuildChannelId), nullptr);
}

TEST(GeneratedCatalogue, KeepsEveryFieldByteForByte) {
  const TChannelRecord* seven = FindChannel(7);
  // Stops the test here if the row is absent, before the pointer is used.
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->LoginAddress, "https://seven.example/login?from=");
  EXPECT_FALSE(seven->AppendMachineId);
  EXPECT_EQ(seven->CaptionOverride, "");
  EXPECT_EQ(seven->Links[lkOfficialSite].Address, "https://seven.example/");
  // The space at the end and the braces are part of the expected value; trimming or filling in
  // would fail.
  EXPECT_EQ(seven->Links[lkRecharge].Address, "https://pay.seven.example/?uid={uid} ");
  EXPECT_EQ(seven->Links[lkService].Address, "quickim://message/?uin=7");
  EXPECT_EQ(seven->Links[lkForum].Address, "https://bbs.seven.example/$server$");
  for (const auto& link : seven->Links) {
    EXPECT_EQ(link.Method, omScript);
  }

  const TChannelRecord* negative = FindChannel(-3);
  ASSERT_NE(negative, nullptr);
  // Quotes and backslashes would end or alter a C++ string literal unless escaped in the generated
  // source.
  EXPECT_EQ(negative->LoginAddress, R"(https://neg.example/a"b\c?mac=)");
  EXPECT_TRUE(negative->AppendMachineId);
  EXPECT_EQ(negative->CaptionOverride, R"(Caption "quoted" \ too)");
  EXPECT_EQ(negative->Links[lkOfficialSite].Method, omShell);
  EXPECT_EQ(negative->Links[lkRecharge].Method, omLauncher);
  EXPECT_EQ(negative->Links[lkService].Method, omShell);
  EXPECT_EQ(negative->Links[lkForum].Method, omLauncher);
  EXPECT_EQ(negative->Links[lkForum].Address, "https://bbs.neg.example/");
}

}  // namespace
}  // namespace tavrel
