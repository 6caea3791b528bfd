// What the Win32 backend's tests share: COM for the test thread, a wait that pumps messages, and
// a form built on the real toolkit and services.
#pragma once

#include "win32/Win32Compat.h"

#include <functional>
#include <string>

#include "win32/Win32Services.h"
#include "win32/Win32Toolkit.h"

namespace tavrel::win32 {

// What a shell link file holds; false when it cannot be read as one.
struct LinkRead {
  std::string Target;
  std::string Description;
  int ShowCmd = 0;
};
bool ReadLink(const std::string& path, LinkRead& read);

// Runs the thread's messages until done() holds or the time is up; answers done().
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 10000);

// The toolkit and services of one test, and the application over them.
struct Win32Platform {
  Win32Toolkit Toolkit;
  Win32Services Services;
  TApplication Application{Toolkit, Services};
};

// A form whose controls the test adds before Build.
class TestForm : public TForm {
 public:
  explicit TestForm(TApplication& application) : TForm(application, "TestForm") {}
  void Build() { Realize(); }
  std::function<int(int, int)> HitTestAnswer;
  int HitTest(int x, int y) override { return HitTestAnswer ? HitTestAnswer(x, y) : HTNOWHERE; }
};

}  // namespace tavrel::win32
