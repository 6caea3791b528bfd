// The program's entry point on Windows: the Win32 backend under the client.
#include "core/App.h"
#include "win32/Win32Browser.h"
#include "win32/Win32Services.h"
#include "win32/Win32Toolkit.h"
//
#include "win32/Win32Compat.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The browser control and the shell's links are COM objects of this, the one UI thread.
  if (FAILED(OleInitialize(nullptr)))
    return 0;
  tavrel::win32::SetDocumentMode();
  int result = 0;
  {
    tavrel::win32::Win32Toolkit toolkit;
    tavrel::win32::Win32Services services;
    result = tavrel::RunApplication(toolkit, services);
  }
  OleUninitialize();
  return result;
}
