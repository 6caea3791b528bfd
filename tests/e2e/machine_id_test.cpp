// Channel 17's login address carries the machine identifier: the hardware address of the first
// network interface, in index order, leaving out loopback and interfaces whose hardware address is
// not six bytes; ten zeros on a machine without one. Machines of known interfaces are made as
// network namespaces of their own.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "harness/E2eTest.h"

namespace tavrel::e2e {
namespace {

// The hardware addresses of every interface the kernel lists, as identifiers would spell them.
// Which of them the program picks is for the isolated machines below to prove.
std::set<std::string> InterfaceAddresses() {
  std::set<std::string> addresses;
  for (const auto& entry : std::filesystem::directory_iterator{"/sys/class/net"}) {
    std::ifstream in{entry.path() / "address"};
    std::string line;
    std::getline(in, line);
    std::string id;
    for (const char c : line) {
      if (c != ':') {
        id += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
    }
    addresses.insert(id);
  }
  return addresses;
}

using MachineId = E2eTest;

// On the machine the tests run on: the login address carries one of its interfaces' addresses,
// twelve hexadecimal digits, or ten zeros.
TEST_F(MachineId, ThisMachinesLoginAddressCarriesTheAddressOfOneOfItsInterfaces) {
  // The test process has a network of its own; the program runs on the machine's.
  const NetworkNamespace* machine = MachineNetwork();
  if (machine != nullptr) {
    std::string error;
    const int listener = machine->ListenOnLoopback(kPort, error);
    ASSERT_GE(listener, 0) << error;
    server_->AddListener(listener);
  }
  Start(17, machine);
  const auto login =
      server_->WaitForRequest([](const Request& request) { return request.Path() == "/login17"; });
  ASSERT_TRUE(login) << "channel 17 asked for no login page";
  const std::string prefix = "/login17?mac=";
  ASSERT_TRUE(login->Target.starts_with(prefix)) << login->Target;
  const std::string id = login->Target.substr(prefix.size());
  if (id == "0000000000") {
    return;
  }
  ASSERT_EQ(id.size(), 12U) << id;
  EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return std::isdigit(c) || (c >= 'A' && c <= 'F');
  })) << id;
  EXPECT_TRUE(InterfaceAddresses().contains(id)) << id << " is the address of no interface";
}

struct IsolatedCase {
  std::string Name;
  std::vector<NetworkInterface> Interfaces;  // made in this order, so indexed in this order
  std::string Expected;
};

void PrintTo(const IsolatedCase& machine, std::ostream* out) {
  *out << machine.Name;
}

class MachineIdIsolated : public E2eTest, public ::testing::WithParamInterface<IsolatedCase> {};

TEST_P(MachineIdIsolated, FirstInterfaceByIndexCompletesTheLoginAddress) {
  const MadeNamespace made = NetworkNamespace::Create(GetParam().Interfaces);
  if (!made.Permitted) {
    GTEST_SKIP() << "needs a network namespace of its own, which this machine refuses: "
                 << made.Error;
  }
  ASSERT_TRUE(made.Namespace) << made.Error;
  const NetworkNamespace* network = made.Namespace.get();
  std::string error;
  const int listener = network->ListenOnLoopback(kPort, error);
  ASSERT_GE(listener, 0) << error;
  server_->AddListener(listener);

  Start(17, network);
  const auto login =
      server_->WaitForRequest([](const Request& request) { return request.Path() == "/login17"; });
  ASSERT_TRUE(login) << "channel 17 asked for no login page; program " << program_->Status();
  EXPECT_EQ(login->Target, "/login17?mac=" + GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, MachineIdIsolated,
    ::testing::Values(IsolatedCase{"NoInterface", {}, "0000000000"},
                      IsolatedCase{"LeadingZeros", {{"eth0", "0a:0b:0c:01:02:03"}}, "0A0B0C010203"},
                      // Made first, so indexed first, although its name sorts last.
                      IsolatedCase{"FirstByIndex",
                                   {{"eth9", "02:00:5e:00:00:ab"}, {"eth1", "0a:00:00:00:00:01"}},
                                   "02005E0000AB"}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace tavrel::e2e
