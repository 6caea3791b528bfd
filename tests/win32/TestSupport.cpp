/*
 * Gives the tests an OLE-initialised thread, a shell link reader and a wait that pumps messages.
 * The environment is registered during static initialisation, so OLE is up before the first test.
 * ReadLink and PumpUntil share no state.
 */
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

struct ComScope {
  ComScope() { CoInitialize(nullptr); }
  ~ComScope() { CoUninitialize(); }
};

}  // namespace

bool ReadLink(const std::string& path, LinkRead& read) {
  // Declared before the interface pointers so that it is destroyed last, after they have released
  // their objects.
  ComScope com;
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.OutVoid())))
    return false;
  ComPtr<IPersistFile> persist;
  if (FAILED(link->QueryInterface(IID_IPersistFile, persist.OutVoid())) ||
      FAILED(persist->Load(Wide(path).c_str(), STGM_READ)))
    return false;
  wchar_t text[INFOTIPSIZE] = {};
  if (FAILED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH)))
    return false;
  read.Target = Utf8(text);
  // The description's result is unchecked; clearing the buffer keeps a failed call from leaving
  // the path there.
  text[0] = L'\0';
  link->GetDescription(text, INFOTIPSIZE);
  read.Description = Utf8(text);
  link->GetShowCmd(&read.ShowCmd);
  return true;
}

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
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD spent = GetTickCount() - start;
    if (spent >= timeout_ms)
      return done();
    // Waking at least every 50 ms rechecks conditions that no message announces; with 980 of 1000
    // ms spent, it waits 20.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(50, timeout_ms - spent),
                              QS_ALLINPUT);
  }
}

}  // namespace tavrel::win32
