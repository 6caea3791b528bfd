// The adapter commands of the machine identifier, answered from the machine's network interfaces:
// those with a 6-byte hardware address, loopback left out, in interface index order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Services.h"

namespace tavrel::gtk {

using HardwareAddress = std::array<std::uint8_t, 6>;

// A network interface as the kernel reports its link: name, index, hardware type (ARPHRD_*),
// flags (IFF_*) and hardware address, whatever its length.
struct LinkInfo {
  std::string Name;
  unsigned Index = 0;
  unsigned short Type = 0;
  unsigned Flags = 0;
  std::vector<std::uint8_t> Address;
};

// Where the interfaces come from: the machine's own by default, a fixed list in tests.
using LinkSource = std::function<std::vector<LinkInfo>()>;

// The links of the network namespace the program runs in (getifaddrs); nothing when it fails.
[[nodiscard]] std::vector<LinkInfo> MachineLinks();

// The adapters among the links: six-byte addresses, loopback left out, in index order.
[[nodiscard]] std::vector<HardwareAddress> ListAdapters(const std::vector<LinkInfo>& links);

// Runs one command over the adapters. NCBENUM numbers them 0..n-1 in listing order.
[[nodiscard]] std::uint8_t RunAdapterCommand(TNcb& ncb,
                                             const std::vector<HardwareAddress>& adapters);

}  // namespace tavrel::gtk
