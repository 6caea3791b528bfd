// The program's entry point: the GTK backend under the client.
#include <gtk/gtk.h>

#include <cstdio>

#include "core/App.h"
#include "core/EnterForm.h"
#include "gtk/GtkPictures.h"
#include "gtk/GtkServices.h"
#include "gtk/GtkToolkit.h"
#include "gtk/GtkWebContext.h"

int main(int argc, char** argv) {
  // Window placement, the shaped launcher, menus at screen points and the XEmbed tray need X11;
  // in a Wayland session the program runs through Xwayland.
  gdk_set_allowed_backends("x11");
  // GLib would take the program's name from its file, which the player may have renamed to
  // anything; the windows' class and the engine's names for the program must not depend on it.
  g_set_prgname("tavrel");
  tavrel::gtk::StartSandboxCheck();
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = g_getenv("DISPLAY");
    std::fprintf(stderr,
                 "tavrel: cannot open the X display \"%s\"; the client needs an X11 display "
                 "(or Xwayland in a Wayland session): set DISPLAY\n",
                 display ? display : "");
    return 1;
  }
  // Decoded on a thread of their own while the engine comes up.
  tavrel::gtk::StartLoadingPicturesDrawn(tavrel::LauncherPictures());
  tavrel::gtk::WarmUpWebProcess();
  tavrel::gtk::GtkToolkit toolkit;
  tavrel::gtk::GtkServices services;
  return tavrel::RunApplication(toolkit, services);
}
