// Small owners of what GLib hands out: a GObject reference, a GError a call may set, memory from
// g_malloc (strings, arrays), a string array, a key file and a GVariant reference. Each frees what
// it holds when it goes, so no path out of a function forgets to.
#pragma once

#include <glib-object.h>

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
