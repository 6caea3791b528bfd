/*
 * Builds a mounted exFAT file system out of an ordinary file. The constructor creates an image of
 * the requested size, formats it, attaches it to a loop device and runs the FUSE driver on that
 * device; the destructor unmounts it. A failed step throws with the tool's or the system's
 * message. The open loop descriptor carries the attachment from one step to the next, so it must
 * outlive the mount command.
 */
#include "harness/ExfatVolume.h"

#include <fcntl.h>
#include <glib.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrel::e2e {

namespace fs = std::filesystem;

namespace {

// Debian's exfatprogs and exfat-fuse.
constexpr const char* kMakeExfat = "/usr/sbin/mkfs.exfat";
constexpr const char* kMountExfat = "/usr/sbin/mount.exfat-fuse";

void Run(std::vector<std::string> command) {
  // These pointers borrow the strings in command, so it must not change until the spawn returns.
  std::vector<char*> argv;
  for (std::string& word : command)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  gchar* output = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                                    nullptr, nullptr, nullptr, &output, &status, &error);
  // Only standard error is kept for the message; if the spawn itself failed, GLib's error text
  // takes its place.
  std::string said = spawned ? (output ? output : "") : (error ? error->message : "");
  g_free(output);
  if (error)
    g_error_free(error);
  if (!spawned || !g_spawn_check_wait_status(status, nullptr))
    throw std::runtime_error(command[0] + " failed: " + said);
}

// A free loop device attached to image, which the kernel lets go once the last user closes it;
// the open device, which the caller closes once the mount holds it.
int AttachLoop(const fs::path& image) {
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0)
    throw std::runtime_error(std::string{"/dev/loop-control: "} + std::strerror(errno));
  const int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
  // Another test may take the free device first.
  for (int attempt = 0; attempt < 20 && backing >= 0; ++attempt) {
    const int number = ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0)
      break;
    const std::string device = "/dev/loop" + std::to_string(number);
    const int loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (loop < 0)
      continue;
    loop_config config{};
    config.fd = static_cast<__u32>(backing);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    // Backing file and flags are set in one call. It fails if another process has claimed the
    // device since it was reported free, and the next round asks for a new number. On success the
    // kernel holds its own reference to the image, so backing can be closed.
    if (ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
      close(backing);
      close(control);
      return loop;
    }
    close(loop);
  }
  // Saved before the closes below, which may overwrite errno.
  const int error = errno;
  if (backing >= 0)
    close(backing);
  close(control);
  throw std::runtime_error("no loop device for " + image.string() + ": " + std::strerror(error));
}

// Recovers the path from the descriptor: for loop 7 the link reads /dev/loop7.
std::string DeviceOf(int loop) {
  return fs::read_symlink("/proc/self/fd/" + std::to_string(loop)).string();
}

}  // namespace

ExfatVolume::ExfatVolume(const fs::path& image, std::size_t bytes, const fs::path& mount_point,
                         bool read_only)
    : mount_point_(mount_point) {
  fs::create_directories(image.parent_path());
  fs::create_directories(mount_point);
  std::ofstream{image, std::ios::binary | std::ios::trunc}.close();
  // Growing the empty file sets the volume's size without writing its blocks.
  fs::resize_file(image, bytes);
  Run({kMakeExfat, image.string()});
  const int loop = AttachLoop(image);
  try {
    std::vector<std::string> command{kMountExfat};
    if (read_only) {
      command.insert(command.end(), {"-o", "ro"});
    }
    command.insert(command.end(), {DeviceOf(loop), mount_point.string()});
    Run(command);
  } catch (...) {
    // The last close also detaches the image, so a failed mount does not keep a loop device
    // occupied.
    close(loop);
    throw;
  }
  close(loop);
  mounted_ = true;
}

// MNT_DETACH takes the mount out of the tree at once, even while files on it are still open.
ExfatVolume::~ExfatVolume() {
  // The driver ends when its mount goes, and the loop device with it.
  if (mounted_)
    umount2(mount_point_.c_str(), MNT_DETACH);
}

}  // namespace tavrel::e2e
