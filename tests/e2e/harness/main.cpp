// One virtual screen for the whole test binary; a test that finds it missing fails with the reason.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include "harness/VirtualScreen.h"

namespace {

class ScreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { static_cast<void>(tavrel::e2e::VirtualScreen::Shared().Start()); }
  void TearDown() override { tavrel::e2e::VirtualScreen::Shared().Stop(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The engine's helper processes outlive a killed program; as their subreaper this process
  // collects them instead of leaving them to an init that may not.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  ::testing::AddGlobalTestEnvironment(new ScreenEnvironment);
  return RUN_ALL_TESTS();
}
