// Small helpers the GTK peers share: handles, colours, pictures from the program's resources,
// style sheets, and the guard that keeps C++ exceptions out of GTK's C callbacks.
#pragma once

#include <gtk/gtk.h>

#include <exception>
#include <string>

#include "platform/Controls.h"

// GtkStatusIcon and a few menu calls are deprecated, yet they are what an XEmbed tray needs.
#define TAVREL_IGNORE_DEPRECATIONS_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")
#define TAVREL_IGNORE_DEPRECATIONS_END _Pragma("GCC diagnostic pop")

namespace tavrel::gtk {

[[nodiscard]] inline WindowHandle ToHandle(GtkWidget* widget) {
  return reinterpret_cast<WindowHandle>(widget);
}
[[nodiscard]] inline GtkWidget* ToWidget(WindowHandle handle) {
  return reinterpret_cast<GtkWidget*>(handle);
}

[[nodiscard]] inline GdkRGBA ToRgba(TColor color) {
  return GdkRGBA{((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                 (color & 0xFF) / 255.0, 1.0};
}

// "#rrggbb" for style sheets.
[[nodiscard]] std::string CssColor(TColor color);

// The picture at a resource path, loaded once and kept for the run; null when the program has
// no such resource. The caller does not own the result.
[[nodiscard]] GdkPixbuf* LoadPicture(const std::string& resource);

// Replaces the style sheet that only this widget uses.
void SetWidgetCss(GtkWidget* widget, const std::string& css);

// The designed font family, with fallbacks that can show CJK text.
inline constexpr const char* kFontFamilies =
    "Tahoma, \"Noto Sans CJK SC\", \"WenQuanYi Micro Hei\", \"Droid Sans Fallback\", sans-serif";

// Shows the error of a handler that threw, once the current event has been dealt with; the
// message loop goes on, as it does after a failed handler.
void ReportCallbackError(const std::string& message) noexcept;

// Runs a callback's body, never letting an exception reach GTK.
template <typename Body>
void Guarded(Body&& body) noexcept {
  try {
    body();
  } catch (const std::exception& error) {
    ReportCallbackError(error.what());
  } catch (...) {
    ReportCallbackError({});
  }
}

}  // namespace tavrel::gtk
