// The machine's services on a Linux desktop: GDK for the screen and keys, GIO for the default
// handler of an address, sysfs for the network adapters, XDG folders and desktop entries for the
// shortcut, the shared web context for the browser cache. UI thread only; the entry point owns it.
#pragma once

#include <vector>

#include "gtk/Netbios.h"
#include "platform/Services.h"

namespace tavrel::gtk {

class GtkServices final : public Services {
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
  bool SaveShortcut(const TShortcut& shortcut, const std::string& path) override;
  void DeleteBrowserCache() override;

 private:
  // The adapters as the last enumeration listed them, so that adapter numbers stay stable.
  std::vector<HardwareAddress> adapters_;
  bool listed_ = false;
};

}  // namespace tavrel::gtk
