// The machine's services on a Linux desktop: GDK for the screen and keys, GIO for the default
// handler of an address, getifaddrs for the network adapters, XDG folders and desktop entries for
// the shortcut, the shared web context for the browser cache. UI thread; the entry point owns it.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "gtk/Netbios.h"
#include "platform/Services.h"

namespace tavrel::gtk {

class GtkServices final : public Services {
 public:
  // links: where the network adapters are read from; the machine's own unless a test says.
  explicit GtkServices(LinkSource links = MachineLinks);
  ~GtkServices() override;
  GtkServices(const GtkServices&) = delete;
  GtkServices& operator=(const GtkServices&) = delete;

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
  void DeleteBrowserCache(std::function<void(bool removed)> done) override;

 private:
  struct CacheCleaning;
  LinkSource links_;
  // The adapters as the last enumeration listed them, so that adapter numbers stay stable.
  std::vector<HardwareAddress> adapters_;
  bool listed_ = false;
  // Shared with the engine's answers, which may come after the services are gone.
  std::shared_ptr<CacheCleaning> cleaning_;
};

}  // namespace tavrel::gtk
