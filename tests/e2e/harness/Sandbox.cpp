#include "harness/Sandbox.h"

#include <stdlib.h>

#include <cerrno>

#include <stdexcept>
#include <system_error>

namespace tavrel::e2e {

namespace fs = std::filesystem;

Sandbox::Sandbox() {
  std::string pattern = (fs::temp_directory_path() / "tavrel-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot make a sandbox in " + pattern);
  }
  root_ = pattern;
  for (const fs::path& dir : {Desktop(), DataHome(), CacheHome(), ConfigHome(), TempDir()}) {
    fs::create_directories(dir);
  }
  // XDG_RUNTIME_DIR must belong to the user alone, or libraries refuse to use it.
  fs::create_directory(RuntimeDir());
  fs::permissions(RuntimeDir(), fs::perms::owner_all, fs::perm_options::replace);
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::map<std::string, std::string> Sandbox::Environment(const std::string& display) const {
  return {
      {"HOME", Home().string()},
      {"USER", "player"},
      {"LOGNAME", "player"},
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"LANG", "C.UTF-8"},
      {"TMPDIR", TempDir().string()},
      {"DISPLAY", display},
      {"XDG_DATA_HOME", DataHome().string()},
      {"XDG_CACHE_HOME", CacheHome().string()},
      {"XDG_CONFIG_HOME", ConfigHome().string()},
      {"XDG_RUNTIME_DIR", RuntimeDir().string()},
      // A session bus that is not there: the program must not reach the developer's own bus,
      // and with the address set GLib does not try to start one.
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (RuntimeDir() / "bus").string()},
  };
}

std::vector<std::string> EnvironmentLines(const std::map<std::string, std::string>& environment) {
  std::vector<std::string> lines;
  lines.reserve(environment.size());
  for (const auto& [name, value] : environment) {
    lines.push_back(name + "=" + value);
  }
  return lines;
}

}  // namespace tavrel::e2e
