// A catalogue with a header and no rows still builds into a program that finds no channel.
#include "core/Channels.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(GeneratedCatalogue, WithoutRowsFindsNothing) {
  EXPECT_TRUE(ChannelRows().empty());
  EXPECT_EQ(FindChannel(kBuildChannelId), nullptr);
  EXPECT_EQ(FindChannel(1), nullptr);
}

}  // namespace
}  // namespace tavrel
