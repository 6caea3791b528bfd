// Prints how the program's own memory grows over many hand-offs that each re-send a large POST
// body, the way a player who logs in again and again would: the resident memory of the program's
// process after the first few hand-offs and after the last. Runs the real program under Xvfb
// against the fixture server, like the end-to-end tests.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Memory.h"
#include "harness/FixtureServer.h"
#include "harness/Program.h"
#include "harness/Sandbox.h"
#include "harness/VirtualScreen.h"
#include "harness/WaitFor.h"

namespace {

using namespace tavrel::e2e;
using tavrel::bench::ResidentKb;

constexpr int kWarmUp = 5;
constexpr int kBodyBytes = 100 * 1024;

std::string Address(const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(TAVREL_E2E_PORT) + path;
}

int GameRequests(const FixtureServer& server) {
  int count = 0;
  for (const Request& r : server.Requests())
    count += r.Path() == "/game/qlnx" ? 1 : 0;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int kHandOffs = argc > 1 ? std::max(kWarmUp + 1, std::atoi(argv[1])) : 60;
  if (!VirtualScreen::Shared().Start()) {
    std::cerr << "cannot start Xvfb: " << VirtualScreen::Shared().Error() << "\n";
    return 1;
  }
  Sandbox sandbox;
  FixtureServer server(TAVREL_E2E_PORT);
  // The short-code channel keeps its login page after a hand-off, so the same page posts again.
  server.Route("/login/1",
               {"<!DOCTYPE html><html><body><form id=f method=post><input type=hidden name=d>"
                "</form><script>var n=0;var f=document.getElementById('f');"
                "f.d.value='x'.repeat(" +
                std::to_string(kBodyBytes) + ");var t=setInterval(function(){f.action='" +
                Address("/game/qlnx?n=") + "'+n;f.submit();if(++n==" + std::to_string(kHandOffs) +
                ")clearInterval(t);},300);</script></body></html>"});
  server.Route("/game/qlnx", {"<!DOCTYPE html><html><head><title>Bench</title></head>"
                              "<body style='background:#2050c0'></body></html>"});

  Program program(
      SandboxedLaunch(sandbox, std::filesystem::path{TAVREL_E2E_PROGRAM_DIR} / "tavrel_e2e_1",
                      VirtualScreen::Shared().Display(), sandbox.Root() / "program.log"));

  // The program's resident memory over two seconds, the median of its samples: a POST hand-off
  // still going on swaps the game window's view, which frees and draws anew for a moment.
  const auto settled_kb = [&] {
    std::vector<long> samples;
    (void)WaitFor(
        [&] {
          samples.push_back(ResidentKb(program.Pid()));
          return false;
        },
        std::chrono::seconds{2});
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
  };
  if (!WaitFor([&] { return GameRequests(server) >= kWarmUp; })) {
    std::cerr << "the hand-offs did not start; program " << program.Status() << "\n";
    return 1;
  }
  const long after_warm_up = settled_kb();
  if (!WaitFor([&] { return GameRequests(server) >= kHandOffs; }, std::chrono::minutes{5})) {
    std::cerr << "only " << GameRequests(server) << " hand-offs; program " << program.Status()
              << "\n";
    return 1;
  }
  const long after_all = settled_kb();
  program.Kill();
  VirtualScreen::Shared().Stop();
  std::printf("POST hand-offs of %d KiB                 %d\n", kBodyBytes / 1024, kHandOffs);
  std::printf("program RSS after %2d hand-offs          %8.1f MiB\n", kWarmUp,
              static_cast<double>(after_warm_up) / 1024.0);
  std::printf("program RSS after %2d hand-offs          %8.1f MiB\n", kHandOffs,
              static_cast<double>(after_all) / 1024.0);
  std::printf("growth over the last %2d                 %8.1f MiB\n", kHandOffs - kWarmUp,
              static_cast<double>(after_all - after_warm_up) / 1024.0);
  return 0;
}
