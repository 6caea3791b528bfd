/*
 * Builds and uses private network namespaces for the tests. Namespaces belong to threads in Linux,
 * so the work of making one or opening a socket in it runs on a short-lived thread that ends
 * afterwards, while an open file descriptor keeps the namespace alive. Create makes the namespace,
 * brings up loopback and then has `ip` add the bridges; LeaveMachineNetwork moves the calling
 * thread itself and keeps a handle to the network it left. Failures come back as text in Error,
 * with Permitted telling a missing privilege from other causes.
 */
#include "harness/NetworkNamespace.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glib.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace tavrel::e2e {
namespace {

// Reads errno, so it must run before a clean-up call such as close can overwrite it.
std::string ErrnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Runs fn on a thread of its own that has joined the namespace, so the test's threads keep the
// machine's network.
template <typename Fn>
void InNamespace(int fd, Fn fn) {
  // Capturing fn by reference holds because join() returns only after the thread is done with it.
  // fn gets the setns error, or an empty string once inside, and must not throw: an exception
  // leaving a thread ends the process.
  std::thread([fd, &fn] {
    if (setns(fd, CLONE_NEWNET) != 0) {
      fn(ErrnoText("setns"));
      return;
    }
    fn(std::string{});
  }).join();
}

// Acts on the namespace the calling thread is in, because a socket belongs to the namespace it was
// created in. A new namespace starts with lo down.
bool BringLoopbackUp(std::string& error) {
  const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    error = ErrnoText("socket");
    return false;
  }
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  // Reads the current flags first, so that setting IFF_UP leaves the others as they were.
  bool ok = ioctl(sock, SIOCGIFFLAGS, &request) == 0;
  if (ok) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    ok = ioctl(sock, SIOCSIFFLAGS, &request) == 0;
  }
  if (!ok) {
    error = ErrnoText("bringing lo up");
  }
  close(sock);
  return ok;
}

struct SetupData {
  int fd;
};

// Runs in the forked child, so only `ip` moves into the namespace. It leaves through _exit, which
// skips the exit handlers and buffered output copied from the test process; RunIp then sees a
// non-zero status.
void JoinNamespace(gpointer data) {
  if (setns(static_cast<SetupData*>(data)->fd, CLONE_NEWNET) != 0) {
    _exit(126);
  }
}

bool RunIp(int fd, const std::vector<std::string>& args, std::string& error) {
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>("ip"));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<gchar*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  SetupData setup{fd};
  gchar* err_text = nullptr;
  gint status = 0;
  GError* gerror = nullptr;
  const bool spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH,
                                    JoinNamespace, &setup, nullptr, &err_text, &status, &gerror);
  std::string command = "ip";
  for (const std::string& arg : args) {
    command += " " + arg;
  }
  // The status means something only when the spawn worked, and gerror is set only when it did not;
  // hence the two separate error branches below.
  bool ok = spawned && g_spawn_check_wait_status(status, nullptr);
  if (!spawned) {
    error = command + ": " + gerror->message + " (the iproute2 package provides `ip`)";
    g_error_free(gerror);
  } else if (!ok) {
    error = command + " failed: " + (err_text != nullptr ? err_text : "");
  }
  g_free(err_text);
  return ok;
}

}  // namespace

MadeNamespace NetworkNamespace::Create(const std::vector<NetworkInterface>& interfaces) {
  MadeNamespace made;
  std::string& why_not = made.Error;
  int fd = -1;
  // unshare moves only the thread that calls it, so a throw-away thread takes the move. fd stays
  // -1 on each failure path, which is how the code after join() recognises one.
  std::thread([&] {
    if (unshare(CLONE_NEWNET) != 0) {
      made.Permitted = errno != EPERM;
      why_not = ErrnoText("unshare(CLONE_NEWNET), which needs root or CAP_SYS_ADMIN");
      return;
    }
    // thread-self, since /proc/self would name the main thread's namespace. The open descriptor
    // keeps the new namespace in being once this thread ends.
    fd = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      why_not = ErrnoText("opening the new network namespace");
      return;
    }
    if (!BringLoopbackUp(why_not)) {
      close(fd);
      fd = -1;
    }
  }).join();
  if (fd < 0) {
    return made;
  }
  // From here the object owns fd and closes it; RunIp only borrows it.
  made.Namespace.reset(new NetworkNamespace{fd});
  for (const NetworkInterface& interface : interfaces) {
    if (!RunIp(
            fd,
            {"link", "add", interface.Name, "address", interface.HardwareAddress, "type", "bridge"},
            why_not)) {
      // Drops the half-filled namespace, so a caller never gets one with only some of its
      // interfaces; the reason stays in Error.
      made.Namespace.reset();
      break;
    }
  }
  return made;
}

MadeNamespace NetworkNamespace::LeaveMachineNetwork() {
  MadeNamespace made;
  // Opened before unshare, because afterwards this path would name the new namespace.
  const int machine = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  if (machine < 0) {
    made.Error = ErrnoText("opening the machine's network namespace");
    return made;
  }
  if (unshare(CLONE_NEWNET) != 0) {
    made.Permitted = errno != EPERM;
    made.Error = ErrnoText("unshare(CLONE_NEWNET), which needs root or CAP_SYS_ADMIN");
    close(machine);
    return made;
  }
  if (!BringLoopbackUp(made.Error)) {
    // Half-way: the process is already cut off from the machine's loopback.
    if (setns(machine, CLONE_NEWNET) != 0) {
      made.Error += "; " + ErrnoText("returning to the machine's network");
    }
    close(machine);
    return made;
  }
  // The handle is for the machine's network, not the one the process is now in. Destroying it
  // closes the descriptor and does not move the process back.
  made.Namespace.reset(new NetworkNamespace{machine});
  return made;
}

NetworkNamespace::~NetworkNamespace() {
  close(fd_);
}

int NetworkNamespace::ListenOnLoopback(std::uint16_t port, std::string& error) const {
  int sock = -1;
  InNamespace(fd_, [&](const std::string& joined) {
    if (!joined.empty()) {
      error = joined;
      return;
    }
    // The socket stays tied to this namespace after the thread ends, so the test's own threads can
    // accept on it. The caller owns the returned descriptor.
    sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
      error = ErrnoText("socket");
      return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(sock, 16) != 0) {
      error = ErrnoText("listening on 127.0.0.1:" + std::to_string(port) + " in the namespace");
      close(sock);
      sock = -1;
    }
  });
  return sock;
}

bool NetworkNamespace::EnterFromChild() const noexcept {
  // The order matters. A sysfs mount shows the network namespace of the process that mounts it, so
  // setns comes first. The private mount namespace and the slave propagation come before the
  // unmount, or the machine's own /sys would go too. The && chain stops at the first failure with
  // its errno intact.
  return setns(fd_, CLONE_NEWNET) == 0 && unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) == 0 &&
         umount2("/sys", MNT_DETACH) == 0 && mount("sysfs", "/sys", "sysfs", 0, nullptr) == 0;
}

}  // namespace tavrel::e2e
