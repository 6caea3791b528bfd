// The backend tests' program: everything the engine stores goes into a sandbox of its own.
#include <cstdio>

#include "harness/Backend.h"
#include "harness/Sandbox.h"

int main(int argc, char** argv) {
  const tavrel::e2e::Sandbox sandbox;
  g_setenv("XDG_DATA_HOME", sandbox.DataHome().c_str(), TRUE);
  g_setenv("XDG_CACHE_HOME", sandbox.CacheHome().c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", sandbox.ConfigHome().c_str(), TRUE);
  testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  tavrel::gtk::GtkToolkit toolkit;
  tavrel::gtk::GtkServices services;
  tavrel::TApplication application(toolkit, services);
  tavrel::gtk::g_toolkit = &toolkit;
  tavrel::gtk::g_services = &services;
  tavrel::gtk::g_application = &application;
  return RUN_ALL_TESTS();
}
