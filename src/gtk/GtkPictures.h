// Pictures on the screen: drawing the program's artwork at the screen's scale factor (the build
// renders every picture at its designed size and at twice that size), the pixels drawn, from
// which a see-through window takes its shape (platform/WindowShape.h), and the sets of sizes made
// for window and tray icons.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/WindowShape.h"

namespace tavrel::gtk {

// The picture to draw for a resource on a screen of that scale factor, at the designed size in the
// surface's own units (its device scale says how many pixels each holds): the rendering at twice
// the size where the scale is 2 or more and the build made one, else the designed picture. Loaded
// once and kept for the run; null when the program has no such resource. The caller does not own
// the result.
[[nodiscard]] cairo_surface_t* PictureSurface(const std::string& resource, int scale);

// The opaque part of the pictures as drawn on this screen, which shapes see-through windows;
// kept for the run.
[[nodiscard]] PictureShapes& ScreenPictureShapes();

// Draws a picture with its top-left corner at the origin, at its own size, for a screen of that
// scale factor.
void PaintPicture(cairo_t* cr, const TBitmap& bitmap, int scale);

// Starts decoding these pictures as a window on the default display's first screen draws them (at
// its scale factor, for its shape, or the sizes of an icon), away from the thread that builds the
// windows (StartLoadingPictures).
void StartLoadingPicturesDrawn(const std::vector<std::string>& pictures);

// Every size the build rendered a picture's drawing at for desktops that choose a size (window
// and tray icons), smallest first; none where it made no such set. The caller does not own them.
[[nodiscard]] const std::vector<GdkPixbuf*>& PictureSizes(const std::string& resource);

}  // namespace tavrel::gtk
