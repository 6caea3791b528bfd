#include "gtk/GtkLoadingBanner.h"

#include <memory>

#include "gtk/GLibHandles.h"

namespace tavrel::gtk {

namespace {

// As the blank page shows it: its background, and a paragraph of the engine's default font (16
// pixels, the body's and the paragraph's margins above it) in light grey.
constexpr const char* kText = "loading\u2026\u2026";
constexpr double kBackground[] = {0x0e / 255.0, 0x09 / 255.0, 0x05 / 255.0};
constexpr double kInk[] = {0xcc / 255.0, 0xcc / 255.0, 0xcc / 255.0};
constexpr int kFontPixels = 16;
constexpr int kTop = 8 + 16;

struct FontDescriptionFree {
  void operator()(PangoFontDescription* font) const noexcept { pango_font_description_free(font); }
};

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, kBackground[0], kBackground[1], kBackground[2]);
  cairo_paint(cr);
  const ObjectPtr<PangoLayout> layout(gtk_widget_create_pango_layout(widget, kText));
  const std::unique_ptr<PangoFontDescription, FontDescriptionFree> font(
      pango_font_description_from_string("Serif"));
  pango_font_description_set_absolute_size(font.get(), kFontPixels * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font.get());
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout.get(), &width, &height);
  cairo_set_source_rgb(cr, kInk[0], kInk[1], kInk[2]);
  // Whole pixels, as the page places its text.
  const int left = (gtk_widget_get_allocated_width(widget) - width) / 2;
  cairo_move_to(cr, left, kTop);
  pango_cairo_show_layout(cr, layout.get());
  return TRUE;
}

}  // namespace

GtkWidget* LoadingBannerNew() {
  GtkWidget* banner = gtk_drawing_area_new();
  g_signal_connect(banner, "draw", G_CALLBACK(OnDraw), nullptr);
  return banner;
}

}  // namespace tavrel::gtk
