// The adapter commands of the machine identifier, answered from the machine's network interfaces:
// those with a 6-byte hardware address, loopback left out, in interface index order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Services.h"

namespace tavrel::gtk {

using HardwareAddress = std::array<std::uint8_t, 6>;

// The listed interfaces under a sysfs network class folder ("/sys/class/net" on a running system).
[[nodiscard]] std::vector<HardwareAddress> ListAdapters(const std::string& class_folder);

// Runs one command over the adapters. NCBENUM numbers them 0..n-1 in listing order.
[[nodiscard]] std::uint8_t RunAdapterCommand(TNcb& ncb,
                                             const std::vector<HardwareAddress>& adapters);

}  // namespace tavrel::gtk
