// The tray icon in an XEmbed tray (the screen's _NET_SYSTEM_TRAY selection), as a
// GtkStatusIcon, in GtkTrayXEmbed.cpp.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "gtk/GLibHandles.h"

namespace tavrel {
class TTrayIcon;
}

namespace tavrel::gtk {

class XEmbedTrayWatch;

class XEmbedIcon {
 public:
  // lost runs when the tray that held the shown icon goes away.
  XEmbedIcon(TTrayIcon& tray, std::function<void()> lost);
  ~XEmbedIcon();
  XEmbedIcon(const XEmbedIcon&) = delete;
  XEmbedIcon& operator=(const XEmbedIcon&) = delete;

  void Show();
  void Hide();
  [[nodiscard]] bool Embedded() const;

 private:
  GtkStatusIcon* Icon();
  // Shows the picture at the size the tray gives (size units high); false leaves it to GTK.
  bool FitToTray(GtkStatusIcon* icon, int size);

  // The tray that held, or was about to take, the shown icon is gone.
  void TrayGone();

  static void OnEmbeddedChanged(GtkStatusIcon* icon, GParamSpec* property, gpointer data);
  static gboolean OnSizeChanged(GtkStatusIcon* icon, gint size, gpointer data);
  static void OnActivate(GtkStatusIcon* icon, gpointer data);
  static void OnMenu(GtkStatusIcon* icon, guint button, guint time, gpointer data);

  TTrayIcon& tray_;
  std::function<void()> lost_;
  ObjectPtr<GtkStatusIcon> status_icon_;
  std::unique_ptr<XEmbedTrayWatch> tray_watch_;
  bool shown_ = false;
  bool was_embedded_ = false;
};

}  // namespace tavrel::gtk
