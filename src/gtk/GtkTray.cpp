// The tray icon's peer: where a StatusNotifierWatcher is on the session bus the icon is a
// StatusNotifierItem (GtkTrayItem.cpp); otherwise, where an XEmbed tray manager holds the
// screen's tray selection, it is a GtkStatusIcon (GtkTrayXEmbed.cpp). With neither the icon is
// not available, and the forms do without it. No call here waits on the bus.
#include <memory>

#include "gtk/GtkCommon.h"
#include "gtk/GtkCompat.h"
#include "gtk/GtkPeers.h"
#include "gtk/GtkTrayItem.h"
#include "gtk/GtkTrayXEmbed.h"

namespace tavrel::gtk {

namespace {

class GtkTrayPeer final : public TrayPeer {
 public:
  explicit GtkTrayPeer(TTrayIcon& tray)
      : tray_(tray),
        item_(tray, [this] { OnTrayLost(Lost::Item); }),
        xembed_(tray, [this] { OnTrayLost(Lost::XEmbed); }) {}

  ~GtkTrayPeer() override { g_clear_handle_id(&fallback_idle_, g_source_remove); }

  GtkTrayPeer(const GtkTrayPeer&) = delete;
  GtkTrayPeer& operator=(const GtkTrayPeer&) = delete;

  [[nodiscard]] bool Available() const override {
    return item_.WatcherPresent() || XEmbedTrayPresent();
  }

  void SyncVisible() override {
    // A loss of the tray noticed before this change no longer counts.
    ++shown_generation_;
    if (!tray_.Visible()) {
      item_.Stop();
      xembed_.Hide();
      return;
    }
    if (item_.WatcherPresent() && item_.Start())
      return;
    if (XEmbedTrayPresent())
      xembed_.Show();
  }

 private:
  enum class Lost { Item, XEmbed };

  // With the tray gone, or the item unable to reach it, the hidden window would have no way back:
  // the icon moves to the other kind of tray if there is one, or the window comes back as a click
  // on the icon brings it.
  void OnTrayLost(Lost lost) {
    if (fallback_idle_ || !tray_.Visible())
      return;
    lost_ = lost;
    fallback_generation_ = shown_generation_;
    fallback_idle_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkTrayPeer*>(data);
          self->fallback_idle_ = 0;
          Guarded([&] { self->FallBack(); });
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void FallBack() {
    if (!tray_.Visible() || fallback_generation_ != shown_generation_)
      return;
    if (lost_ == Lost::Item) {
      item_.Stop();
      if (XEmbedTrayPresent()) {
        xembed_.Show();
        return;
      }
    } else {
      if (xembed_.Embedded())
        return;
      xembed_.Hide();
      if (item_.WatcherPresent() && item_.Start())
        return;
    }
    tray_.Click();
  }

  TTrayIcon& tray_;
  StatusNotifierItem item_;
  XEmbedIcon xembed_;
  guint fallback_idle_ = 0;
  Lost lost_ = Lost::Item;
  unsigned shown_generation_ = 0;     // counts the icon's shows and hides
  unsigned fallback_generation_ = 0;  // the count when a loss of the tray was noticed
};

}  // namespace

std::unique_ptr<TrayPeer> MakeTrayPeer(TTrayIcon& tray) {
  return std::make_unique<GtkTrayPeer>(tray);
}

}  // namespace tavrel::gtk
