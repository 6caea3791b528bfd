// Small helpers the GTK peers share: handles, colours, pictures from the program's resources,
// style sheets, and the guard that keeps C++ exceptions out of GTK's C callbacks.
#pragma once

#include <gtk/gtk.h>

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "platform/Controls.h"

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

// Decodes these pictures, in this order, on a thread of their own, for LoadPicture to take when
// it is asked for them: so that the first window's pictures, with their grain, are ready when it
// is built and shown, instead of taking the thread that builds it while the web process starts.
// Only the first call counts.
void StartLoadingPictures(std::vector<std::string> resources);

// Replaces the style sheet that only this widget uses.
void SetWidgetCss(GtkWidget* widget, const std::string& css);

// The designed font family, with fallbacks that can show CJK text.
inline constexpr const char* kFontFamilies =
    "Tahoma, \"Noto Sans CJK SC\", \"WenQuanYi Micro Hei\", \"Droid Sans Fallback\", sans-serif";

// Shows the error of a handler that threw by the standard error display's one rule
// (ErrorDisplayText), once the current event has been dealt with; the message loop goes on, as it
// does after a failed handler. What the exception says goes to the error output.
void ReportCallbackError(const std::exception_ptr& error) noexcept;

// Runs a callback's body, never letting an exception reach GTK.
template <typename Body>
void Guarded(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    ReportCallbackError(std::current_exception());
  }
}

// g_signal_connect for a plain function or a capture-less lambda.
template <typename Handler>
void Connect(GtkWidget* widget, const char* signal, Handler handler, void* data) {
  g_signal_connect(widget, signal, G_CALLBACK(handler), data);
}

// Tells a control that its window has been painted, children included.
inline void ConnectPainted(GtkWidget* canvas, TControl& control) {
  g_signal_connect_after(canvas, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) {
                           Guarded([&] { static_cast<TControl*>(data)->Painted(); });
                           return FALSE;
                         }),
                         &control);
}

// The designed font at a height in pixels, for style sheets.
inline std::string FontCss(int height_px) {
  return "font-family: " + std::string(kFontFamilies) +
         "; font-size: " + std::to_string(height_px) + "px;";
}

// Event coordinates are fractional; controls take whole pixels.
[[nodiscard]] inline int Floor(double value) {
  return static_cast<int>(std::floor(value));
}

}  // namespace tavrel::gtk
