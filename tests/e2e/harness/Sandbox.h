// A home of its own for each test: the program reads and writes only below a temporary folder,
// never in the real user's home.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavrel::e2e {

class Sandbox {
 public:
  // Throws std::runtime_error when the folders cannot be made.
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  [[nodiscard]] const std::filesystem::path& Root() const { return root_; }
  [[nodiscard]] std::filesystem::path Home() const { return root_ / "home"; }
  [[nodiscard]] std::filesystem::path Desktop() const { return Home() / "Desktop"; }
  [[nodiscard]] std::filesystem::path DataHome() const { return Home() / ".local/share"; }
  [[nodiscard]] std::filesystem::path CacheHome() const { return Home() / ".cache"; }
  [[nodiscard]] std::filesystem::path ConfigHome() const { return Home() / ".config"; }
  [[nodiscard]] std::filesystem::path RuntimeDir() const { return root_ / "runtime"; }
  [[nodiscard]] std::filesystem::path TempDir() const { return root_ / "tmp"; }

  // The whole environment of a program started in this sandbox on the given X display; nothing
  // is inherited from the test's own environment.
  [[nodiscard]] std::map<std::string, std::string> Environment(const std::string& display) const;

 private:
  std::filesystem::path root_;
};

// "NAME=value" lines as execve takes them.
[[nodiscard]] std::vector<std::string> EnvironmentLines(
    const std::map<std::string, std::string>& environment);

}  // namespace tavrel::e2e
