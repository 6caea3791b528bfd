// A file system without hard links for a test, as a player's USB stick has: an exFAT image on a
// loop device, mounted with the FUSE driver (kernels of this kind may have no exFAT module) in
// the test process's own mount namespace (main makes one), and gone with the object. Needs root.
#pragma once

#include <cstddef>
#include <filesystem>

namespace tavrel::e2e {

class ExfatVolume {
 public:
  // Makes the image of that size and mounts it on mount_point (made if missing). Throws
  // std::runtime_error saying why it cannot.
  ExfatVolume(const std::filesystem::path& image, std::size_t bytes,
              const std::filesystem::path& mount_point, bool read_only);
  ~ExfatVolume();
  ExfatVolume(const ExfatVolume&) = delete;
  ExfatVolume& operator=(const ExfatVolume&) = delete;

  [[nodiscard]] const std::filesystem::path& Root() const { return mount_point_; }

 private:
  std::filesystem::path mount_point_;
  bool mounted_ = false;
};

}  // namespace tavrel::e2e
