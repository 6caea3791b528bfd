#include "TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel::win32 {

namespace {

// COM and OLE for the test thread, as the program's entry point has them.
class OleEnvironment : public testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override { OleUninitialize(); }
};

[[maybe_unused]] testing::Environment* const kOle =
    testing::AddGlobalTestEnvironment(new OleEnvironment);

}  // namespace

bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done())
      return true;
    const DWORD spent = GetTickCount() - start;
    if (spent >= timeout_ms)
      return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(50, timeout_ms - spent),
                              QS_ALLINPUT);
  }
}

}  // namespace tavrel::win32
