// Prints how fast the client gets a player going and how much memory it takes: from start to the
// launcher on screen and the login page requested, from the login page's launch to the game
// request and the game window on screen, and the resident memory of the program with its engine
// processes once the game page is loaded. Runs the real program under Xvfb against the fixture
// server, like the end-to-end tests; figures are medians over the runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Memory.h"
#include "harness/FixtureServer.h"
#include "harness/Program.h"
#include "harness/Sandbox.h"
#include "harness/VirtualScreen.h"
#include "harness/WaitFor.h"
#include "harness/XSession.h"

namespace {

using namespace tavrel::e2e;
using tavrel::bench::GroupResidentKb;
using Clock = std::chrono::steady_clock;

std::string Address(const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(TAVREL_E2E_PORT) + path;
}

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Figures {
  std::vector<double> window_ms, login_ms, handoff_ms, game_window_ms;
  std::vector<long> memory_kb;
};

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? T{} : values[values.size() / 2];
}

bool RunOnce(const std::filesystem::path& program_file, XSession& x, Figures& figures) {
  Sandbox sandbox;
  FixtureServer server(TAVREL_E2E_PORT);
  // The login page launches the game at once, by a POST form as partners' pages do.
  server.Route("/login/121",
               {"<!DOCTYPE html><html><body style='background:#3cb371'>"
                "<form id=f method=post action='client://loadgame|" +
                Address("/game/bench") +
                "'><input name=user value=player></form>"
                "<script>addEventListener('load',()=>document.getElementById('f').submit())"
                "</script></body></html>"});
  server.Route("/game/bench", {"<!DOCTYPE html><html><head><title>Bench</title></head>"
                               "<body style='background:#2050c0'></body></html>"});

  const Launch launch = SandboxedLaunch(sandbox, program_file, VirtualScreen::Shared().Display(),
                                        sandbox.Root() / "program.log");
  const Clock::time_point start = Clock::now();
  Program program(launch);

  Clock::time_point window_at{}, login_at{}, game_at{}, game_window_at{};
  auto requested = [&](const char* path) {
    for (const Request& r : server.Requests()) {
      if (r.Path() == path)
        return true;
    }
    return false;
  };
  const bool ok = WaitFor([&] {
    const Clock::time_point now = Clock::now();
    if (window_at == Clock::time_point{}) {
      auto w = x.FindWindow(program.Pid(), "Form1");
      if (w && w->Viewable)
        window_at = now;
    }
    if (login_at == Clock::time_point{} && requested("/login/121"))
      login_at = now;
    if (game_at == Clock::time_point{} && requested("/game/bench"))
      game_at = now;
    if (game_window_at == Clock::time_point{}) {
      auto w = x.FindWindow(program.Pid(), "Form2");
      if (w && w->Viewable)
        game_window_at = now;
    }
    return window_at != Clock::time_point{} && login_at != Clock::time_point{} &&
           game_at != Clock::time_point{} && game_window_at != Clock::time_point{};
  });
  if (!ok) {
    std::cerr << "a run did not reach the game; program " << program.Status() << "\n";
    return false;
  }
  // Let the game page finish loading before reading memory.
  (void)WaitFor([] { return false; }, std::chrono::milliseconds{1500});
  figures.window_ms.push_back(Ms(start, window_at));
  figures.login_ms.push_back(Ms(start, login_at));
  figures.handoff_ms.push_back(Ms(login_at, game_at));
  figures.game_window_ms.push_back(Ms(login_at, game_window_at));
  figures.memory_kb.push_back(GroupResidentKb(program.Pid()));
  program.Kill();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::filesystem::path program_file =
      std::filesystem::path{TAVREL_E2E_PROGRAM_DIR} / "tavrel_e2e_121";
  if (!VirtualScreen::Shared().Start()) {
    std::cerr << "cannot start Xvfb: " << VirtualScreen::Shared().Error() << "\n";
    return 1;
  }
  XSession x(VirtualScreen::Shared().Display());
  Figures figures;
  for (int i = 0; i < runs; ++i) {
    if (!RunOnce(program_file, x, figures))
      return 1;
  }
  VirtualScreen::Shared().Stop();
  std::printf("runs                                   %d\n", runs);
  std::printf("start -> launcher on screen            %8.1f ms\n", Median(figures.window_ms));
  std::printf("start -> login page requested          %8.1f ms\n", Median(figures.login_ms));
  std::printf("login page -> game requested (hand-off)%8.1f ms\n", Median(figures.handoff_ms));
  std::printf("login page -> game window on screen    %8.1f ms\n", Median(figures.game_window_ms));
  std::printf("resident memory with engine processes  %8.1f MiB\n",
              static_cast<double>(Median(figures.memory_kb)) / 1024.0);
  return 0;
}
