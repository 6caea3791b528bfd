// The machine identifier's adapters: which links count and in what order, and the adapter
// commands the launcher sends, answered by the services from a fixed list of links.
#include <gtest/gtest.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gtk/GtkServices.h"
#include "gtk/Netbios.h"

namespace tavrel::gtk {
namespace {

namespace fs = std::filesystem;

// Links are turned into adapters by ListAdapters, and adapter commands are answered from such a
// list by RunAdapterCommand. Both are tested alone, and the commands also through GtkServices,
// built on a callback that supplies the links and can count how often they are read. MachineId
// sends the commands in the launcher's order and writes the answer as text. The last test compares
// the real MachineLinks with the kernel's own files.
constexpr unsigned kUp = IFF_UP | IFF_BROADCAST | IFF_MULTICAST;

LinkInfo Ethernet(unsigned index, std::vector<std::uint8_t> address) {
  return {"eth" + std::to_string(index), index, ARPHRD_ETHER, kUp, std::move(address)};
}

// Its address has six bytes like an Ethernet one, so the length alone would not leave it out.
const LinkInfo kLoopback{"lo", 1, ARPHRD_LOOPBACK, IFF_UP | IFF_LOOPBACK, {0, 0, 0, 0, 0, 0}};

// The expected adapters are in the order of their numbers: the first is adapter 0.
struct ListCase {
  const char* name;
  std::vector<LinkInfo> links;  // in the order the kernel reports them
  std::vector<HardwareAddress> adapters;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* out) {
  *out << c.name;
}

class ListAdaptersTest : public testing::TestWithParam<ListCase> {};

TEST_P(ListAdaptersTest, SixByteAddressesInIndexOrderLoopbackLeftOut) {
  EXPECT_EQ(ListAdapters(GetParam().links), GetParam().adapters);
}

// Links listed with indexes 5, 3 and 2 must come out as 2, 3, 5, and the all-zero address of link
// 2 is kept, since only loopback links and other lengths are dropped. The last argument makes the
// case names into test names, which is why they are single words without spaces.
INSTANTIATE_TEST_SUITE_P(
    Links, ListAdaptersTest,
    testing::Values(
        ListCase{"NoLinks", {}, {}}, ListCase{"OnlyLoopback", {kLoopback}, {}},
        ListCase{"LoopbackByItsFlag",
                 {kLoopback, {"loopy", 2, ARPHRD_ETHER, IFF_UP | IFF_LOOPBACK, {1, 2, 3, 4, 5, 6}}},
                 {}},
        ListCase{
            "ByIndexNotByListing",
            {kLoopback, Ethernet(5, {2, 0, 0x5e, 0, 0, 0xab}),
             Ethernet(3, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x0f}), Ethernet(2, {0, 0, 0, 0, 0, 0})},
            {{0, 0, 0, 0, 0, 0}, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x0f}, {2, 0, 0x5e, 0, 0, 0xab}}},
        ListCase{"OtherAddressLengthsLeftOut",
                 {{"tun0", 2, 65534, kUp, {}},                  // tun, no address
                  {"sit1", 3, ARPHRD_SIT, kUp, {10, 0, 0, 1}},  // IPv4 tunnel
                  {"ib0", 4, ARPHRD_INFINIBAND, kUp, std::vector<std::uint8_t>(20, 0x80)},
                  Ethernet(6, {0x0a, 0x0b, 0x0c, 1, 2, 3})},
                 {{0x0a, 0x0b, 0x0c, 1, 2, 3}}},
        ListCase{"DownLinksCount",
                 {{"eth7", 7, ARPHRD_ETHER, IFF_BROADCAST, {2, 2, 2, 2, 2, 2}}},
                 {{2, 2, 2, 2, 2, 2}}}),
    [](const testing::TestParamInfo<ListCase>& test) { return std::string(test.param.name); });

// The identifier as the launcher asks for it: enumerate, then reset and query the first adapter.
std::string MachineId(Services& services) {
  // The answer begins with the number of adapters, followed by one adapter number per byte.
  std::array<std::uint8_t, kLanaEnumSize> lanas{};
  TNcb enumerate;
  enumerate.ncb_command = NCBENUM;
  enumerate.ncb_buffer = lanas.data();
  enumerate.ncb_length = static_cast<std::uint16_t>(lanas.size());
  EXPECT_EQ(services.Netbios(enumerate), NRC_GOODRET);
  // Ten zeros and not twelve, so this differs from the identifier of an adapter whose address is
  // all zeros.
  if (lanas[0] == 0)
    return "0000000000";
  TNcb reset;
  reset.ncb_command = NCBRESET;
  reset.ncb_lana_num = lanas[1];
  EXPECT_EQ(services.Netbios(reset), NRC_GOODRET);
  std::array<std::uint8_t, kAdapterStatusSize> status{};
  TNcb query;
  query.ncb_command = NCBASTAT;
  query.ncb_lana_num = lanas[1];
  // The asterisk asks for the status of the local adapter itself.
  query.ncb_callname[0] = '*';
  query.ncb_buffer = status.data();
  query.ncb_length = static_cast<std::uint16_t>(status.size());
  if (services.Netbios(query) != NRC_GOODRET)
    return "no status";
  std::string id;
  // The status begins with the six bytes of the address. Each gives two digits, with a leading
  // zero where needed, so 0x0a becomes 0A.
  for (std::size_t i = 0; i < 6; ++i) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", status[i]);
    id += digits;
  }
  return id;
}

TEST(MachineIdService, TheFirstAdapterOfTheLinksItIsGivenNamesTheMachine) {
  const struct {
    const char* name;
    std::vector<LinkInfo> links;
    std::string id;
  } cases[] = {
      {"no adapter", {kLoopback}, "0000000000"},
      {"leading zeros", {kLoopback, Ethernet(2, {0x0a, 0x0b, 0x0c, 1, 2, 3})}, "0A0B0C010203"},
      {"first by index",
       {kLoopback, Ethernet(9, {2, 0, 0x5e, 0, 0, 0xab}), Ethernet(4, {0x0a, 0, 0, 0, 0, 1})},
       "0A0000000001"},
  };
  for (const auto& c : cases) {
    GtkServices services([&] { return c.links; });
    EXPECT_EQ(MachineId(services), c.id) << c.name;
  }
}

TEST(MachineIdService, EachEnumerationReadsTheLinksAgain) {
  std::vector<LinkInfo> links{Ethernet(3, {1, 1, 1, 1, 1, 1})};
  int reads = 0;
  GtkServices services([&] {
    ++reads;
    return links;
  });
  EXPECT_EQ(MachineId(services), "010101010101");
  // Index 2 sorts before index 3, so the new link becomes the first adapter although it is listed
  // last.
  links.push_back(Ethernet(2, {2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(MachineId(services), "020202020202");
  // One read for each MachineId call: the reset and the status query work from the list its
  // enumeration made.
  EXPECT_EQ(reads, 2);
}

TEST(MachineIdService, AStatusQueryWithoutAnEnumerationListsTheLinksOnce) {
  int reads = 0;
  GtkServices services([&] {
    ++reads;
    return std::vector<LinkInfo>{Ethernet(3, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x0f})};
  });
  std::array<std::uint8_t, kAdapterStatusSize> status{};
  TNcb query;
  query.ncb_command = NCBASTAT;
  query.ncb_callname[0] = '*';
  query.ncb_buffer = status.data();
  query.ncb_length = static_cast<std::uint16_t>(status.size());
  // With no list yet, the first query has to read the links itself; the second finds them already
  // there, which the single read below confirms.
  EXPECT_EQ(services.Netbios(query), NRC_GOODRET);
  EXPECT_EQ(services.Netbios(query), NRC_GOODRET);
  EXPECT_EQ(status[0], 0xaa);
  EXPECT_EQ(status[5], 0x0f);
  EXPECT_EQ(reads, 1);
}

TEST(AdapterCommands, RefuseWhatTheAdaptersCannotAnswer) {
  // The two addresses differ in their first and last bytes, so an answer from the wrong adapter
  // shows.
  const std::vector<HardwareAddress> adapters{{0, 0, 0, 0, 0, 0},
                                              {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0x0f}};
  std::uint8_t lanas[kLanaEnumSize] = {};
  TNcb enumerate;
  enumerate.ncb_command = NCBENUM;
  enumerate.ncb_buffer = lanas;
  enumerate.ncb_length = sizeof lanas;
  EXPECT_EQ(RunAdapterCommand(enumerate, adapters), NRC_GOODRET);
  // Two adapters, then their numbers 0 and 1.
  EXPECT_EQ(lanas[0], 2);
  EXPECT_EQ(lanas[1], 0);
  EXPECT_EQ(lanas[2], 1);

  std::uint8_t status[kAdapterStatusSize] = {};
  TNcb astat;
  astat.ncb_command = NCBASTAT;
  astat.ncb_lana_num = 1;
  astat.ncb_callname[0] = '*';
  astat.ncb_buffer = status;
  astat.ncb_length = sizeof status;
  EXPECT_EQ(RunAdapterCommand(astat, adapters), NRC_GOODRET);
  EXPECT_EQ(status[0], 0xaa);
  EXPECT_EQ(status[5], 0x0f);
  // One past the last adapter, whose number is 1.
  astat.ncb_lana_num = 2;
  EXPECT_NE(RunAdapterCommand(astat, adapters), NRC_GOODRET);
  // Back to an adapter that exists, so that only the name can be the reason for the refusal.
  astat.ncb_lana_num = 0;
  astat.ncb_callname[0] = 'X';
  EXPECT_NE(RunAdapterCommand(astat, adapters), NRC_GOODRET);
  TNcb reset;
  reset.ncb_command = NCBRESET;
  EXPECT_EQ(RunAdapterCommand(reset, adapters), NRC_GOODRET);
  TNcb other;
  other.ncb_command = 0x7F;
  EXPECT_NE(RunAdapterCommand(other, adapters), NRC_GOODRET);
}

// What the program reads through getifaddrs is what the kernel lists in its folder of network
// classes, which the identifier was once read from: the same links, indexes, types and addresses.
std::string Line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  // Drops the newline that ends the kernel's value, so the text can be compared directly.
  std::getline(in, line);
  return line;
}

std::string AddressText(const std::vector<std::uint8_t>& address) {
  std::string text;
  for (const std::uint8_t byte : address) {
    char part[4];
    // The colon goes before each byte but the first: 0x0a, 0x0b gives 0a:0b. The longest part is
    // three characters and the terminator.
    std::snprintf(part, sizeof part, text.empty() ? "%02x" : ":%02x", byte);
    text += part;
  }
  return text;
}

TEST(MachineLinks, AreTheLinksTheKernelLists) {
  const fs::path classes = "/sys/class/net";
  // Sets, because the two sources may list the links in different orders.
  std::set<std::string> listed;
  for (const auto& entry : fs::directory_iterator(classes))
    listed.insert(entry.path().filename().string());
  std::set<std::string> read;
  for (const LinkInfo& link : MachineLinks()) {
    read.insert(link.Name);
    const fs::path folder = classes / link.Name;
    EXPECT_EQ(std::to_string(link.Index), Line(folder / "ifindex")) << link.Name;
    EXPECT_EQ(std::to_string(link.Type), Line(folder / "type")) << link.Name;
    // Longer addresses than a packet address holds (InfiniBand's twenty bytes) are cut; they
    // are never an adapter's.
    if (Line(folder / "addr_len").size() == 1) {
      // A single digit is a length from 0 to 9, which takes in Ethernet's six.
      EXPECT_EQ(std::to_string(link.Address.size()), Line(folder / "addr_len")) << link.Name;
      if (!link.Address.empty()) {
        EXPECT_EQ(AddressText(link.Address), Line(folder / "address")) << link.Name;
      }
    }
  }
  // Fails both for a link that was missed and for one the kernel does not list.
  EXPECT_EQ(read, listed);
}

}  // namespace
}  // namespace tavrel::gtk
