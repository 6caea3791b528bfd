// The machine's services on a Linux desktop: GDK for the screen and keys, GIO for the default
// handler of an address, getifaddrs for the network adapters, XDG folders and desktop entries for
// the shortcut, the shared web context for the browser cache. UI thread; the entry point owns it.
#pragma once

#include <utility>
#include <vector>

#include "gtk/Netbios.h"
#include "platform/Services.h"

namespace tavrel::gtk {

class GtkServices final : public Services {
 public:
  // links: where the network adapters are read from; the machine's own unless a test says.
  explicit GtkServices(LinkSource links = MachineLinks) : links_(std::move(links)) {}

  std::uint32_t GetTickCount() override;
  TRect WorkArea() override;
  TRect ScreenRect() override;
  TMonitorArea MonitorOf(WindowHandle window) override;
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
  LinkSource links_;
  // The adapters as the last enumeration listed them, so that adapter numbers stay stable.
  std::vector<HardwareAddress> adapters_;
  bool listed_ = false;
};

}  // namespace tavrel::gtk
