// Channel 17's login address carries the machine identifier: the hardware address of the first
// network interface, in index order, leaving out loopback and interfaces whose hardware address is
// not six bytes; ten zeros on a machine without one.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "harness/E2eTest.h"

namespace tavrel::e2e {
namespace {

constexpr int kLoopbackType = 772;  // ARPHRD_LOOPBACK

std::string ReadLine(const std::filesystem::path& path) {
  std::ifstream in{path};
  std::string line;
  std::getline(in, line);
  return line;
}

// The identifier this machine should give, read from the kernel's own list of interfaces.
std::string ExpectedMachineId() {
  struct Interface {
    int Index;
    std::string Address;
  };
  std::vector<Interface> interfaces;
  for (const auto& entry : std::filesystem::directory_iterator{"/sys/class/net"}) {
    const auto dir = entry.path();
    if (std::stoi(ReadLine(dir / "type")) == kLoopbackType || ReadLine(dir / "addr_len") != "6") {
      continue;
    }
    interfaces.push_back({std::stoi(ReadLine(dir / "ifindex")), ReadLine(dir / "address")});
  }
  if (interfaces.empty()) {
    return "0000000000";
  }
  const auto first =
      std::min_element(interfaces.begin(), interfaces.end(),
                       [](const Interface& a, const Interface& b) { return a.Index < b.Index; });
  std::string id;
  for (const char c : first->Address) {
    if (c != ':') {
      id += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return id;
}

using MachineId = E2eTest;

TEST_F(MachineId, ThisMachinesFirstInterfaceCompletesTheLoginAddress) {
  const std::string expected = ExpectedMachineId();
  Start(17);
  const auto login =
      server_->WaitForRequest([](const Request& request) { return request.Path() == "/login17"; });
  ASSERT_TRUE(login) << "channel 17 asked for no login page";
  EXPECT_EQ(login->Target, "/login17?mac=" + expected);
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
