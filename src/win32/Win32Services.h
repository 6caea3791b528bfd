// The machine's services on Windows: the calls the design names (GetTickCount, the work area,
// GetKeyState, IsChild, ShellExecute, Netbios, the shell's folders and shell links, the WinInet
// URL cache). Paths cross the layer as UTF-8 and go to the wide Windows calls, so a path outside
// the ANSI code page works too.
#pragma once

#include "platform/Services.h"

namespace tavrel::win32 {

class Win32Services : public Services {
 public:
  std::uint32_t GetTickCount() override;
  TRect WorkArea() override;
  TRect ScreenRect() override;
  std::int16_t GetKeyState(int virtual_key) override;
  bool IsChild(WindowHandle parent, WindowHandle child) override;
  void ShellExecute(WindowHandle owner, const std::string& verb, const std::string& file) override;
  std::uint8_t Netbios(TNcb& ncb) override;
  std::string ProgramPath() override;
  std::optional<std::string> SpecialFolderPath(TSpecialFolder folder) override;
  bool FileExists(const std::string& path) override;
  char PathSeparator() override { return '\\'; }
  std::string ShortcutExtension() override { return ".lnk"; }
  bool SaveShortcut(const TShortcut& shortcut, const std::string& path) override;
  void DeleteBrowserCache(std::function<void(bool removed)> done) override;
};

}  // namespace tavrel::win32
