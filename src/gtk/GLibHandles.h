// Small owners of what GLib hands out: a GObject reference, a GError a call may set, memory from
// g_malloc (strings, arrays), a string array, a key file, a GVariant reference, a list and a
// main-loop source; and of the GTK, GDK and cairo objects the backend keeps the same way (a widget
// it made, an event, a region). Each frees what it holds when it goes, so no path out of a
// function forgets to.
#pragma once

#include <cairo.h>
#include <glib-object.h>
#include <gtk/gtk.h>

#include <memory>

namespace tavrel::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
// One reference to a GObject.
template <typename T>
using ObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const noexcept { g_free(memory); }
};
// Memory from g_malloc, as GLib's functions return it.
template <typename T>
using GMemory = std::unique_ptr<T, GFree>;
using OwnedString = GMemory<gchar>;

struct GStrvFree {
  void operator()(gchar** strings) const noexcept { g_strfreev(strings); }
};
// A null-terminated array of strings, as g_strsplit and the resource listings return it.
using StrvPtr = std::unique_ptr<gchar*, GStrvFree>;

struct GKeyFileUnref {
  void operator()(GKeyFile* file) const noexcept { g_key_file_unref(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileUnref>;

struct GVariantUnref {
  void operator()(GVariant* value) const noexcept { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GListFree {
  void operator()(GList* list) const noexcept { g_list_free(list); }
};
// A list's links, not what they point at.
using ListPtr = std::unique_ptr<GList, GListFree>;

struct GdkEventFree {
  void operator()(GdkEvent* event) const noexcept { gdk_event_free(event); }
};
using EventPtr = std::unique_ptr<GdkEvent, GdkEventFree>;

struct CairoRegionDestroy {
  void operator()(cairo_region_t* region) const noexcept { cairo_region_destroy(region); }
};
using RegionPtr = std::unique_ptr<cairo_region_t, CairoRegionDestroy>;

struct WidgetDestroy {
  void operator()(GtkWidget* widget) const noexcept {
    gtk_widget_destroy(widget);
    g_object_unref(widget);
  }
};
// A widget the backend made and keeps (a window, a menu, a control's widget): its floating
// reference is sunk here, and going, it is destroyed, which takes it out of its parent, and let go.
class WidgetPtr {
 public:
  WidgetPtr() = default;
  explicit WidgetPtr(GtkWidget* made) noexcept : widget_(GTK_WIDGET(g_object_ref_sink(made))) {}
  [[nodiscard]] GtkWidget* get() const noexcept { return widget_.get(); }

 private:
  std::unique_ptr<GtkWidget, WidgetDestroy> widget_;
};

// A main-loop source the owner added (a timeout, an idle), removed when the holder goes or is
// given another. A callback that ends its own source (G_SOURCE_REMOVE) calls Forget() first.
class SourceId {
 public:
  SourceId() = default;
  ~SourceId() { Clear(); }
  SourceId(const SourceId&) = delete;
  SourceId& operator=(const SourceId&) = delete;

  SourceId& operator=(guint id) noexcept {
    Clear();
    id_ = id;
    return *this;
  }
  void Clear() noexcept { g_clear_handle_id(&id_, g_source_remove); }
  // The source is over by itself: nothing to remove any more.
  void Forget() noexcept { id_ = 0; }
  explicit operator bool() const noexcept { return id_ != 0; }

 private:
  guint id_ = 0;
};

// A GError a call may set: pass Out() to the call, then ask.
class ErrorHolder {
 public:
  ErrorHolder() = default;
  ~ErrorHolder() { Clear(); }
  ErrorHolder(const ErrorHolder&) = delete;
  ErrorHolder& operator=(const ErrorHolder&) = delete;

  // For the call's GError** argument; an error held from before is dropped.
  [[nodiscard]] GError** Out() noexcept {
    Clear();
    return &error_;
  }
  [[nodiscard]] GError* Get() const noexcept { return error_; }
  explicit operator bool() const noexcept { return error_ != nullptr; }

 private:
  void Clear() noexcept {
    if (error_)
      g_error_free(error_);
    error_ = nullptr;
  }
  GError* error_ = nullptr;
};

}  // namespace tavrel::gtk
