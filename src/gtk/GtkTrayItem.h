// The tray icon as a StatusNotifierItem on the session bus (KDE Plasma, GNOME with the
// AppIndicator extension, most panels), in GtkTrayItem.cpp. Nothing here waits on the bus: the
// watcher's presence comes from a name watch kept for the icon's life, and the item's name is
// asked for without blocking, so a bus that does not answer cannot freeze the window.
#pragma once

#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <functional>
#include <string>

#include "gtk/GLibHandles.h"

namespace tavrel {
class TTrayIcon;
}

namespace tavrel::gtk {

class StatusNotifierItem {
 public:
  // lost runs from the main loop when a started item cannot get onto the bus or loses the
  // watcher (or the bus) that showed it; the item is stopped by then.
  StatusNotifierItem(TTrayIcon& tray, std::function<void()> lost);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Whether a watcher held its name when the bus last said; false until the bus has answered.
  [[nodiscard]] bool WatcherPresent() const { return watcher_present_; }
  // Puts the item on its way onto the bus; false where it cannot even begin (no bus).
  bool Start();
  void Stop();

 private:
  void Connect();
  void WatchWatcher();
  void ForgetBus();
  void RegisterWithWatcher();
  void ExportMenu();
  void Lose();

  static void OnBusReady(GObject* source, GAsyncResult* result, gpointer data);
  static void OnBusClosed(GDBusConnection* bus, gboolean remote, GError* error, gpointer data);
  static void OnNameRequested(GObject* source, GAsyncResult* result, gpointer data);
  static void OnWatcherAppeared(GDBusConnection* bus, const gchar* name, const gchar* owner,
                                gpointer data);
  static void OnWatcherVanished(GDBusConnection* bus, const gchar* name, gpointer data);
  static void OnMethod(GDBusConnection* bus, const gchar* sender, const gchar* path,
                       const gchar* interface, const gchar* method, GVariant* parameters,
                       GDBusMethodInvocation* invocation, gpointer data);
  static GVariant* OnProperty(GDBusConnection* bus, const gchar* sender, const gchar* path,
                              const gchar* interface, const gchar* property, GError** error,
                              gpointer data);

  TTrayIcon& tray_;
  std::function<void()> lost_;
  ObjectPtr<GCancellable> connecting_;  // the bus being reached, until it answers
  ObjectPtr<GDBusConnection> bus_;      // the shared session bus, reached again after a loss
  guint watcher_watch_ = 0;
  bool watcher_present_ = false;
  std::string watcher_owner_;    // the watcher's unique name, while there is one
  std::string registered_with_;  // the watcher told of the item
  guint registration_ = 0;       // the item's object, while started
  std::string item_name_;
  ObjectPtr<GCancellable> requesting_;  // the item's name being asked for, until the bus answers
  bool named_ = false;                  // the item holds its name
  ObjectPtr<DbusmenuServer> menu_server_;
  guint click_idle_ = 0;
};

}  // namespace tavrel::gtk
