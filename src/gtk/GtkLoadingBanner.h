// The launcher's loading line, drawn by the program over the browser while the login page comes:
// the dark page with one centred line of light grey text that the launcher writes into its first
// blank page. Drawn natively, it shows without the blank page having to be painted first, so the
// login page is asked for as soon as the blank page has loaded.
#pragma once

#include <gtk/gtk.h>

namespace tavrel::gtk {

// A new floating widget that draws the line; it takes no input of its own.
[[nodiscard]] GtkWidget* LoadingBannerNew();

}  // namespace tavrel::gtk
