// What shows a program's tray icon on a player's desktop: a private D-Bus session bus with a
// StatusNotifierWatcher of the test's own (as KDE Plasma or GNOME's AppIndicator extension
// have). E2eTest starts the bus itself and Debian's trayer as an XEmbed tray manager.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrel::e2e {

// The watcher: owns org.kde.StatusNotifierWatcher on the bus at address, records every item
// that registers, and plays the panel's part towards an item (reading it, clicking it, opening
// its exported menu). Runs on the test thread's GLib context, which WaitFor turns.
class StatusNotifierWatcher {
 public:
  // Throws std::runtime_error when it cannot connect or take the watcher's name.
  explicit StatusNotifierWatcher(const std::string& address);
  ~StatusNotifierWatcher();
  StatusNotifierWatcher(const StatusNotifierWatcher&) = delete;
  StatusNotifierWatcher& operator=(const StatusNotifierWatcher&) = delete;

  // Every registration so far, in order: the service names the items gave.
  [[nodiscard]] const std::vector<std::string>& Registrations() const { return registrations_; }
  // The registered items whose service is still on the bus.
  [[nodiscard]] std::vector<std::string> LiveItems();

  // A property of an item, read over the bus; nothing when the item does not answer.
  [[nodiscard]] std::optional<std::string> StringProperty(const std::string& service,
                                                          const std::string& name);
  // The sizes of the item's icon pixmaps whose data is as long as the size says.
  [[nodiscard]] std::vector<std::pair<int, int>> IconPixmapSizes(const std::string& service);
  // A click on the item, as a panel's left click; false when the item does not answer.
  bool Activate(const std::string& service);
  // The visible labels of the item's exported menu, in order.
  [[nodiscard]] std::vector<std::string> MenuLabels(const std::string& service);
  // Clicks the visible menu entry with that label; false when there is none or no answer.
  bool ClickMenuItem(const std::string& service, const std::string& label);

 private:
  [[nodiscard]] GVariant* Call(const std::string& service, const std::string& path,
                               const char* interface, const char* method, GVariant* parameters,
                               const char* reply_type);
  // (id, label) of the visible entries below the menu's root.
  [[nodiscard]] std::vector<std::pair<int, std::string>> MenuEntries(const std::string& service);

  GDBusConnection* bus_ = nullptr;
  guint registration_ = 0;
  std::vector<std::string> registrations_;
};

}  // namespace tavrel::e2e
