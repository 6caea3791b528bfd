// The program's entry point: the GTK backend under the client.
#include <gtk/gtk.h>

#include "core/App.h"
#include "gtk/GtkServices.h"
#include "gtk/GtkToolkit.h"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  tavrel::gtk::GtkToolkit toolkit;
  tavrel::gtk::GtkServices services;
  return tavrel::RunApplication(toolkit, services);
}
