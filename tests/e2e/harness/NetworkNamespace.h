// A private network namespace: a machine with the network interfaces a test chooses and nothing
// else. The program runs in it with /sys mounted afresh, so every way of listing interfaces sees
// the same machine; the fixture server listens inside through a socket made there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::e2e {

struct NetworkInterface {
  std::string Name;
  std::string HardwareAddress;  // "0a:0b:0c:01:02:03"
};

class NetworkNamespace;

struct MadeNamespace {
  std::unique_ptr<NetworkNamespace> Namespace;  // nothing when it could not be made
  bool Permitted = true;  // false: this machine does not let the tests make one (not root)
  std::string Error;
};

class NetworkNamespace {
 public:
  // A namespace whose loopback interface is up and which holds the given interfaces (Ethernet
  // bridges, made in this order, so their index order is the order given).
  [[nodiscard]] static MadeNamespace Create(const std::vector<NetworkInterface>& interfaces);
  // Moves the whole process into a namespace of its own with only loopback up, so that test
  // processes running side by side each have 127.0.0.1 and its ports to themselves; answers the
  // machine's network it left. Call it first thing in main: only the calling thread moves, so no
  // other thread may exist yet.
  [[nodiscard]] static MadeNamespace LeaveMachineNetwork();
  ~NetworkNamespace();
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

  // A listening TCP socket on 127.0.0.1:port inside the namespace, or -1 with the reason.
  [[nodiscard]] int ListenOnLoopback(std::uint16_t port, std::string& error) const;

  // Moves the calling process into the namespace, with a mount namespace of its own whose /sys
  // shows this namespace's interfaces. Only for a child between fork and exec: it makes nothing
  // but system calls. False when a step failed (errno tells which).
  [[nodiscard]] bool EnterFromChild() const noexcept;

 private:
  explicit NetworkNamespace(int fd) : fd_{fd} {}
  int fd_;
};

}  // namespace tavrel::e2e
