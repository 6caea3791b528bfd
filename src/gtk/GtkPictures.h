// Pictures on the screen: drawing the program's artwork, and the opaque part of a picture that
// shapes a see-through window.
#pragma once

#include <gtk/gtk.h>

#include "platform/Controls.h"

namespace tavrel::gtk {

// The opaque part of an image control, in its own coordinates; cached, as the artwork never
// changes during a run. The caller owns the result.
[[nodiscard]] cairo_region_t* ImageMask(const TImage& image);

// Draws a picture with its top-left corner at the origin, at its own size.
void PaintPicture(cairo_t* cr, const TBitmap& bitmap);

}  // namespace tavrel::gtk
