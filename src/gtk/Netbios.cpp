/*
 * Turns the kernel's interface list into answers to NetBIOS adapter commands. MachineLinks reads
 * the links, ListAdapters filters and orders them, and RunAdapterCommand answers from that list,
 * in which an adapter's position is its number. A caller must therefore use lists of the same
 * order for NCBENUM and the NCBASTAT that follows, or the numbers point at other adapters.
 */
#include "gtk/Netbios.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace tavrel::gtk {

namespace {

struct FreeInterfaceList {
  void operator()(ifaddrs* list) const noexcept { freeifaddrs(list); }
};

}  // namespace

std::vector<LinkInfo> MachineLinks() {
  ifaddrs* listed = nullptr;
  if (getifaddrs(&listed) != 0)
    return {};
  // Takes ownership at once, so the list is freed even if a later allocation throws.
  const std::unique_ptr<ifaddrs, FreeInterfaceList> list(listed);
  // Each link is reported once with a packet address; its IP addresses come as further entries.
  std::vector<LinkInfo> links;
  for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
    // An entry may come without an address, so the pointer is tested before the family is read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
      continue;
    sockaddr_ll packet;
    std::memcpy(&packet, entry->ifa_addr, sizeof packet);
    LinkInfo link;
    link.Name = entry->ifa_name ? entry->ifa_name : "";
    link.Index = static_cast<unsigned>(packet.sll_ifindex);
    link.Type = packet.sll_hatype;
    link.Flags = entry->ifa_flags;
    // The stated length can exceed the 8-byte field: 20 is cut to 8, which ListAdapters then
    // refuses as not six.
    const std::size_t length = std::min<std::size_t>(packet.sll_halen, sizeof packet.sll_addr);
    link.Address.assign(packet.sll_addr, packet.sll_addr + length);
    links.push_back(std::move(link));
  }
  return links;
}

std::vector<HardwareAddress> ListAdapters(const std::vector<LinkInfo>& links) {
  std::vector<const LinkInfo*> chosen;
  for (const LinkInfo& link : links) {
    if (link.Type == ARPHRD_LOOPBACK || (link.Flags & IFF_LOOPBACK) != 0)
      continue;
    if (link.Address.size() != HardwareAddress{}.size())
      continue;
    chosen.push_back(&link);
  }
  // Sorting by index makes the numbering independent of the order in which the system listed the
  // links.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const LinkInfo* a, const LinkInfo* b) { return a->Index < b->Index; });
  std::vector<HardwareAddress> adapters;
  for (const LinkInfo* link : chosen) {
    HardwareAddress address;
    std::copy(link->Address.begin(), link->Address.end(), address.begin());
    adapters.push_back(address);
  }
  return adapters;
}

std::uint8_t RunAdapterCommand(TNcb& ncb, const std::vector<HardwareAddress>& adapters) {
  switch (ncb.ncb_command) {
    case NCBENUM: {
      if (!ncb.ncb_buffer || ncb.ncb_length < 1)
        return NRC_BRIDGE;
      // The first byte holds the count, so one byte of the buffer is set aside. Three adapters and
      // a length of 3 give a count of 2, written as 2, 0, 1.
      const auto count =
          std::min<std::size_t>({adapters.size(), std::size_t{ncb.ncb_length} - 1, 254});
      ncb.ncb_buffer[0] = static_cast<std::uint8_t>(count);
      for (std::size_t i = 0; i < count; ++i)
        ncb.ncb_buffer[1 + i] = static_cast<std::uint8_t>(i);
      return NRC_GOODRET;
    }
    case NCBRESET:
      return NRC_GOODRET;
    case NCBASTAT: {
      // The number comes from the caller and is checked before it indexes the list; with no
      // adapters even 0 is refused.
      if (ncb.ncb_lana_num >= adapters.size())
        return NRC_BRIDGE;
      if (ncb.ncb_callname[0] != '*')
        return NRC_BRIDGE;
      // Just the six address bytes are written, at the start of the buffer, so shorter buffers are
      // refused.
      if (!ncb.ncb_buffer || ncb.ncb_length < 6)
        return NRC_BRIDGE;
      std::memcpy(ncb.ncb_buffer, adapters[ncb.ncb_lana_num].data(), 6);
      return NRC_GOODRET;
    }
    default:
      return NRC_BRIDGE;
  }
}

}  // namespace tavrel::gtk
