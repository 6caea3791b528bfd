// Compares the client with surf, a minimal browser on the same engine, on the same loopback
// pages: start to login page loaded, memory of the process tree and its idle processor time at
// the login screen, memory once the player has typed the login (clicked the name field, typed a
// name and a password through the X server), the player's Enter to the game page loaded (the
// client hands over to its game window, surf posts the same form straight to the game page), and
// memory and idle processor time at the game screen. Runs alternate between the two, each in a
// fresh home; figures are medians. Then the client reloads its game page with F5 many times and
// the growth of its memory is printed.
// Usage: compare_bench <client program> <shipped program> [runs] [reloads]
// With TAVREL_BENCH_AGAINST=<client program> in the environment, that build of the client takes
// surf's place, for comparing two builds run by run. With TAVREL_BENCH_WM=<window manager> (the
// path of openbox, say) both run under that window manager, as on a player's desktop; without, on
// the bare screen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Memory.h"
#include "harness/FixtureServer.h"
#include "harness/GamePages.h"
#include "harness/Program.h"
#include "harness/Sandbox.h"
#include "harness/VirtualScreen.h"
#include "harness/WaitFor.h"
#include "harness/XSession.h"

namespace {

using namespace tavrel::e2e;
using tavrel::bench::GroupMemory;
using tavrel::bench::ReadGroupMemory;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kSettle{2000};
// How long a screen is watched for the processor time it takes while nothing happens; the
// environment's TAVREL_BENCH_IDLE_SECONDS makes it longer, for figures finer than the clock's tick.
constexpr std::chrono::milliseconds kIdle{10000};

// With TAVREL_BENCH_SURF_SANDBOX set, surf runs its web process in the engine's sandbox too
// (bubblewrap and the D-Bus proxy, as the client does), for a like-for-like comparison; by default
// it runs bare, as Debian ships it.
bool SurfSandboxed() {
  return std::getenv("TAVREL_BENCH_SURF_SANDBOX") != nullptr;
}

// With TAVREL_BENCH_START_ONLY set, each run ends once the login page has loaded and only the
// start is compared: many runs in little time, for the figure that varies most with the machine's
// load.
bool StartOnly() {
  return std::getenv("TAVREL_BENCH_START_ONLY") != nullptr;
}

std::chrono::milliseconds SecondsAsked(const char* variable, std::chrono::milliseconds otherwise) {
  const char* seconds = std::getenv(variable);
  const long asked = seconds ? std::atol(seconds) : 0;
  return asked > 0 ? std::chrono::milliseconds{asked * 1000} : otherwise;
}

std::chrono::milliseconds IdleWindow() {
  return SecondsAsked("TAVREL_BENCH_IDLE_SECONDS", kIdle);
}

// TAVREL_BENCH_IDLE_AFTER puts off each idle window by that many seconds more: a web process's
// work after a page's load (its first collection of the script heap, say) comes once, and the
// window then holds only what a screen costs while it stays.
std::chrono::milliseconds IdleDelay() {
  return SecondsAsked("TAVREL_BENCH_IDLE_AFTER", std::chrono::milliseconds{0});
}
// A quick typist's pace, about 80 words a minute.
constexpr std::chrono::milliseconds kKeystroke{150};
// Where the launcher's browser shows its page, in its window.
constexpr int kPanelLeft = 370;
constexpr int kPanelTop = 195;
constexpr int kPanelWidth = 675;
constexpr int kPanelHeight = 360;

std::string Address(const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(TAVREL_E2E_PORT) + path;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? T{} : values[values.size() / 2];
}

// The colour of the login page's fields, which fill it, and which the bench looks for on the
// screen.
constexpr Rgb kLoginColour{0x3C, 0xB3, 0x71};

// The login page tells the server when it has loaded. The player clicks its name field, types a
// name, Tab and a password at a quick typist's pace and sends the form with Enter, through the X
// server as a hand would; the fields fill the page's two halves so that a click finds them.
Page LoginPage(const std::string& action) {
  return {
      "<!DOCTYPE html><html><head><title>Login</title></head>"
      "<body style='background:#3cb371'><p>Login</p>"
      "<form id=f method=post action='" +
      action +
      "'><input name=user "
      "style='position:fixed;left:0;top:0;width:100%;height:50%;background:#3cb371'>"
      "<input name=password type=password "
      "style='position:fixed;left:0;top:50%;width:100%;height:50%;background:#3cb371'>"
      "<input type=submit style='position:fixed;right:0;bottom:0;width:2px;height:2px'></form>"
      "<script>addEventListener('load', () => "
      "fetch('/loaded/login', {cache: 'no-store'}));</script></body></html>"};
}

// Its background is the harness's game page colour, which the bench looks for on the screen.
Page GamePage() {
  return {
      "<!DOCTYPE html><html><head><title>Game</title></head>"
      "<body style='background:#2050c0'><p>Game</p>"
      "<script>addEventListener('load', () => "
      "fetch('/loaded/game?' + Date.now(), {cache: 'no-store'}));</script></body></html>",
      "text/html; charset=utf-8",
      200,
      {{"Cache-Control", "no-store"}}};
}

// The moment a page's colour first shows on a row of the screen: what the player sees of it,
// painted. Read back from the X server every interval.
std::optional<Clock::time_point> ColourOnRow(XSession& x, int row, Rgb colour,
                                             std::chrono::milliseconds interval) {
  const Clock::time_point until = Clock::now() + kPatience;
  while (Clock::now() < until) {
    const Image line = x.Capture(0, row, VirtualScreen::kWidth, 1);
    if (std::find(line.Pixels.begin(), line.Pixels.end(), colour) != line.Pixels.end())
      return Clock::now();
    std::this_thread::sleep_for(interval);
  }
  return std::nullopt;
}

struct Run {
  double StartToRequest = 0;
  double StartToLogin = 0;
  double StartToScreen = 0;
  GroupMemory AtLogin;
  double IdleAtLogin = 0;  // per cent of one core
  GroupMemory WhileTyping;
  double HandoffToRequest = 0;
  double Handoff = 0;
  double HandoffToScreen = 0;
  GroupMemory AtGame;
  double IdleAtGame = 0;
};

struct Figures {
  std::vector<double> start_to_request, start_to_login, start_to_screen, handoff_to_request,
      handoff, handoff_to_screen, idle_login, idle_game;
  std::vector<long> rss_kb, pss_kb, typing_rss_kb, typing_pss_kb, game_rss_kb, game_pss_kb;
  std::vector<int> processes, game_processes;
  void Add(const Run& run) {
    start_to_request.push_back(run.StartToRequest);
    start_to_login.push_back(run.StartToLogin);
    start_to_screen.push_back(run.StartToScreen);
    handoff_to_request.push_back(run.HandoffToRequest);
    handoff.push_back(run.Handoff);
    handoff_to_screen.push_back(run.HandoffToScreen);
    rss_kb.push_back(run.AtLogin.ResidentKb);
    pss_kb.push_back(run.AtLogin.ProportionalKb);
    processes.push_back(run.AtLogin.Processes);
    idle_login.push_back(run.IdleAtLogin);
    typing_rss_kb.push_back(run.WhileTyping.ResidentKb);
    typing_pss_kb.push_back(run.WhileTyping.ProportionalKb);
    game_rss_kb.push_back(run.AtGame.ResidentKb);
    game_pss_kb.push_back(run.AtGame.ProportionalKb);
    game_processes.push_back(run.AtGame.Processes);
    idle_game.push_back(run.IdleAtGame);
  }
};

std::optional<Clock::time_point> Arrival(const FixtureServer& server, const std::string& path,
                                         std::size_t nth = 0) {
  std::size_t seen = 0;
  for (const Request& r : server.Requests()) {
    if (r.Path() == path && seen++ == nth)
      return r.Arrived;
  }
  return std::nullopt;
}

std::size_t Count(const FixtureServer& server, const std::string& path) {
  std::size_t n = 0;
  for (const Request& r : server.Requests())
    n += r.Path() == path ? 1U : 0U;
  return n;
}

void Settle() {
  (void)WaitFor([] { return false; }, kSettle);
}

// The processor time the program's processes take while the screen stays as it is, in per cent
// of one core.
// With TAVREL_BENCH_PER_PROCESS set, each process's share is written to the standard error, to
// tell which one keeps waking up.
double IdleCpu(pid_t group, const std::string& where) {
  (void)WaitFor([] { return false; }, IdleDelay());
  const double before = tavrel::bench::GroupCpuSeconds(group);
  const auto each_before = tavrel::bench::GroupCpuByProcess(group);
  const Clock::time_point from = Clock::now();
  (void)WaitFor([] { return false; }, IdleWindow());
  const double used = tavrel::bench::GroupCpuSeconds(group) - before;
  const double elapsed = Seconds(from, Clock::now());
  if (std::getenv("TAVREL_BENCH_PER_PROCESS")) {
    for (const auto& [pid, cpu] : tavrel::bench::GroupCpuByProcess(group)) {
      const auto was = each_before.find(pid);
      const bool old = was != each_before.end();
      const double seconds = cpu.Seconds - (old ? was->second.Seconds : 0.0);
      const double clock = cpu.ClockSeconds - (old ? was->second.ClockSeconds : 0.0);
      std::fprintf(stderr, "%-12s %-24s %7d %6.2f %% of a core, %6.2f %% with ended threads\n",
                   where.c_str(), cpu.Name.c_str(), static_cast<int>(pid),
                   100.0 * seconds / elapsed, 100.0 * clock / elapsed);
    }
  }
  return 100.0 * used / elapsed;
}

// One run of a browser: start, login page loaded, memory, then the form's submit to the game
// page loaded. With reloads, the game page is then reloaded through F5 that many times.
std::optional<Run> RunOnce(const std::string& name, bool is_client,
                           const std::filesystem::path& executable,
                           std::vector<std::string> arguments, const std::string& login_path,
                           const std::string& action, XSession& x, int reloads = 0) {
  Sandbox sandbox;
  FixtureServer server(TAVREL_E2E_PORT);
  server.Route(login_path, LoginPage(action));
  server.Route("/game/bench", GamePage());
  server.Route("/loaded/login", {"", "text/plain"});
  server.Route("/loaded/game", {"", "text/plain"});

  Launch launch = SandboxedLaunch(sandbox, executable, VirtualScreen::Shared().Display(),
                                  sandbox.Root() / (name + ".log"));
  launch.Arguments = std::move(arguments);
  if (!is_client && SurfSandboxed())
    launch.Environment["WEBKIT_FORCE_SANDBOX"] = "1";
  const Clock::time_point start = Clock::now();
  Program program(launch);

  const auto fail = [&](const char* what) {
    std::cerr << name << ": " << what << "; program " << program.Status() << "\n";
    return std::nullopt;
  };
  // Both the launcher and surf's window cross the screen's middle row, with or without a window
  // manager. Every 5 ms, so as not to load the X server while the program starts.
  const auto login_on_screen =
      ColourOnRow(x, VirtualScreen::kHeight / 2, kLoginColour, std::chrono::milliseconds(5));
  if (!login_on_screen)
    return fail("the login page did not reach the screen");
  if (!WaitFor([&] { return Arrival(server, "/loaded/login").has_value(); }))
    return fail("the login page did not load");
  Run run;
  run.StartToRequest = Seconds(start, *Arrival(server, login_path));
  run.StartToLogin = Seconds(start, *Arrival(server, "/loaded/login"));
  run.StartToScreen = Seconds(start, *login_on_screen);
  if (StartOnly()) {
    program.Kill();
    return run;
  }
  Settle();
  run.AtLogin = ReadGroupMemory(program.Pid());
  run.IdleAtLogin = IdleCpu(program.Pid(), name + " login");

  // The page: the launcher's panel in its window, or surf's whole window.
  std::optional<WindowState> window;
  if (!WaitFor([&] {
        if (is_client) {
          window = x.FindWindow(program.Pid(), "Form1");
        } else {
          const auto windows = x.WindowsOf(program.Pid());
          const auto shown = std::find_if(windows.begin(), windows.end(),
                                          [](const WindowState& w) { return w.Viewable; });
          window = shown == windows.end() ? std::nullopt : std::optional{*shown};
        }
        return window && window->Viewable;
      }))
    return fail("the login window is not on screen");
  int page_x = window->Left;
  int page_y = window->Top;
  int page_width = window->Width;
  int page_height = window->Height;
  if (is_client) {
    page_x += kPanelLeft;
    page_y += kPanelTop;
    page_width = kPanelWidth;
    page_height = kPanelHeight;
  }
  x.Click(page_x + page_width / 2, page_y + page_height / 4);
  for (const char key : std::string{"player\tsecret"}) {
    (void)WaitFor([] { return false; }, kKeystroke);
    if (key == '\t') {
      x.PressKeys({"Tab"});
    } else {
      x.Type(std::string(1, key));
    }
  }
  run.WhileTyping = ReadGroupMemory(program.Pid());
  const Clock::time_point submit = Clock::now();
  x.PressKeys({"Return"});
  // The row through the middle of the page typed into crosses the game window as well.
  const auto on_screen =
      ColourOnRow(x, page_y + page_height / 2, kGamePageColour, std::chrono::milliseconds(1));
  if (!on_screen)
    return fail("the game page did not reach the screen");
  run.HandoffToScreen = Seconds(submit, *on_screen);
  if (!WaitFor([&] { return Count(server, "/loaded/game") > 0; }))
    return fail("the game page did not load");
  if (const auto requested = Arrival(server, "/game/bench"))
    run.HandoffToRequest = Seconds(submit, *requested);
  run.Handoff = Seconds(submit, *Arrival(server, "/loaded/game"));
  Settle();
  run.AtGame = ReadGroupMemory(program.Pid());
  run.IdleAtGame = IdleCpu(program.Pid(), name + " game");

  if (reloads > 0) {
    std::optional<WindowState> game;
    if (!WaitFor([&] {
          game = x.FindWindow(program.Pid(), "Form2");
          return game && game->Viewable;
        }))
      return fail("the game window is not on screen");
    Settle();
    const GroupMemory first = ReadGroupMemory(program.Pid());
    const int cx = game->Left + game->Width / 2;
    const int cy = game->Top + game->Height / 2;
    // The first few reloads warm the engine up; what grows after them is what an hour adds.
    const int warm_up = std::min(5, reloads);
    GroupMemory warm = first;
    for (int i = 1; i <= reloads; ++i) {
      x.Click(cx, cy);
      x.PressKeys({"F5"});
      if (!WaitFor([&] { return Count(server, "/loaded/game") > static_cast<std::size_t>(i); }))
        return fail("a reload did not load the game page");
      if (i == warm_up) {
        Settle();
        warm = ReadGroupMemory(program.Pid());
      }
    }
    Settle();
    const GroupMemory last = ReadGroupMemory(program.Pid());
    const auto growth = [](long from, long to) {
      return from > 0 ? 100.0 * static_cast<double>(to - from) / static_cast<double>(from) : 0.0;
    };
    std::printf("game page reloaded %d times through F5, RSS of the process tree:\n", reloads);
    std::printf("  from its first load                %7.1f -> %7.1f MB  %+5.1f %%\n",
                static_cast<double>(first.ResidentKb) / 1024.0,
                static_cast<double>(last.ResidentKb) / 1024.0,
                growth(first.ResidentKb, last.ResidentKb));
    std::printf("  from reload %d on                   %7.1f -> %7.1f MB  %+5.1f %%\n", warm_up,
                static_cast<double>(warm.ResidentKb) / 1024.0,
                static_cast<double>(last.ResidentKb) / 1024.0,
                growth(warm.ResidentKb, last.ResidentKb));
  }
  program.Kill();
  return run;
}

// The size of the program once its symbols are stripped, as it ships.
long StrippedSize(const std::filesystem::path& program) {
  const std::filesystem::path stripped =
      std::filesystem::temp_directory_path() / "tavrel-bench-stripped";
  const std::string command =
      "strip -o '" + stripped.string() + "' '" + program.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0)
    return -1;
  const auto size = static_cast<long>(std::filesystem::file_size(stripped));
  std::filesystem::remove(stripped);
  return size;
}

void Row(const char* what, double client, double surf, const char* unit) {
  std::printf("%-46s %9.3f %9.3f %7.2f  %s\n", what, client, surf, surf > 0 ? client / surf : 0.0,
              unit);
}

// The window manager, started on the screen, once it manages it. Throws when it cannot take the
// screen.
std::unique_ptr<Program> StartWindowManager(const std::string& manager, const Sandbox& home,
                                            XSession& x) {
  Launch launch = SandboxedLaunch(home, manager, VirtualScreen::Shared().Display(),
                                  home.Root() / "window-manager.log");
  // Openbox, left to itself, asks a session manager that the screen does not have.
  if (std::filesystem::path(manager).filename() == "openbox")
    launch.Arguments = {"--sm-disable"};
  auto program = std::make_unique<Program>(launch);
  if (!WaitFor([&] { return x.SelectionOwned("WM_S0") || program->Exited(); }) ||
      program->Exited()) {
    throw std::runtime_error(manager + " did not become the window manager: " + program->Status());
  }
  return program;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: compare_bench <client program> <shipped program> [runs] [reloads]\n";
    return 2;
  }
  const std::filesystem::path client = std::filesystem::absolute(argv[1]);
  const std::filesystem::path shipped = std::filesystem::absolute(argv[2]);
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const int reloads = argc > 4 ? std::max(0, std::atoi(argv[4])) : 50;
  const char* against = std::getenv("TAVREL_BENCH_AGAINST");
  const bool against_client = against && *against;
  const std::filesystem::path baseline =
      against_client ? std::filesystem::absolute(against) : "/usr/bin/surf";
  if (!std::filesystem::exists(baseline)) {
    std::cerr << baseline.string() << " is not there\n";
    return 1;
  }
  const std::string other_name =
      against_client ? "baseline" : (SurfSandboxed() ? "surf+sbx" : "surf");
  const char* manager_set = std::getenv("TAVREL_BENCH_WM");
  const std::string manager = manager_set ? manager_set : "";
  // A run of the client's build at this path, posting its login to the game page.
  const auto run_client = [](const std::string& name, const std::filesystem::path& program,
                             XSession& x, int f5_reloads = 0) {
    return RunOnce(name, true, program, {}, "/login/121",
                   "client://loadgame|" + Address("/game/bench"), x, f5_reloads);
  };
  if (!VirtualScreen::Shared().Start()) {
    std::cerr << "cannot start Xvfb: " << VirtualScreen::Shared().Error() << "\n";
    return 1;
  }
  Figures ours, theirs;
  {
    // The session closes before its screen stops: Xlib ends the process on a lost display.
    XSession x(VirtualScreen::Shared().Display());
    const Sandbox desktop;
    std::unique_ptr<Program> window_manager;
    try {
      if (!manager.empty())
        window_manager = StartWindowManager(manager, desktop, x);
    } catch (const std::exception& error) {
      std::cerr << error.what() << "\n";
      return 1;
    }
    for (int i = 0; i < runs; ++i) {
      auto mine = run_client("client", client, x);
      auto theirs_now = against_client
                            ? run_client(other_name, baseline, x)
                            : RunOnce(other_name, false, baseline, {Address("/login/surf")},
                                      "/login/surf", Address("/game/bench"), x);
      if (!mine || !theirs_now)
        return 1;
      ours.Add(*mine);
      theirs.Add(*theirs_now);
    }
    if (reloads > 0 && !StartOnly() && !run_client("client", client, x, reloads)) {
      return 1;
    }
  }
  VirtualScreen::Shared().Stop();

  const std::string where = manager.empty()
                                ? "on the bare screen"
                                : "under " + std::filesystem::path(manager).filename().string();
  std::printf("medians of %d alternating runs, fresh home each, %s\n", runs, where.c_str());
  std::printf("%-46s %9s %9s %7s\n", "", "client", other_name.c_str(), "ratio");
  Row("start -> login page requested", Median(ours.start_to_request),
      Median(theirs.start_to_request), "s");
  Row("start -> login page loaded", Median(ours.start_to_login), Median(theirs.start_to_login),
      "s");
  Row("start -> login page on the screen", Median(ours.start_to_screen),
      Median(theirs.start_to_screen), "s");
  if (StartOnly())
    return 0;
  // Memory is counted in kB and shown in MB.
  const auto memory_row = [](const char* name, const auto& mine, const auto& other) {
    Row(name, static_cast<double>(Median(mine)) / 1024.0,
        static_cast<double>(Median(other)) / 1024.0, "MB");
  };
  memory_row("RSS of the process tree 2 s after load", ours.rss_kb, theirs.rss_kb);
  memory_row("PSS of the process tree 2 s after load", ours.pss_kb, theirs.pss_kb);
  Row("processes", Median(ours.processes), Median(theirs.processes), "");
  Row("idle processor time at the login screen", Median(ours.idle_login), Median(theirs.idle_login),
      "% of a core");
  memory_row("RSS as the player has typed the login", ours.typing_rss_kb, theirs.typing_rss_kb);
  memory_row("PSS as the player has typed the login", ours.typing_pss_kb, theirs.typing_pss_kb);
  // The hand-off takes a few milliseconds, which seconds to three places would round away.
  const auto ms = [](double seconds) { return seconds * 1000.0; };
  Row("login form submitted -> game page requested", ms(Median(ours.handoff_to_request)),
      ms(Median(theirs.handoff_to_request)), "ms");
  Row("login form submitted -> game page loaded", ms(Median(ours.handoff)),
      ms(Median(theirs.handoff)), "ms");
  Row("login form submitted -> game page on the screen", ms(Median(ours.handoff_to_screen)),
      ms(Median(theirs.handoff_to_screen)), "ms");
  memory_row("RSS of the process tree at the game screen", ours.game_rss_kb, theirs.game_rss_kb);
  memory_row("PSS of the process tree at the game screen", ours.game_pss_kb, theirs.game_pss_kb);
  Row("processes at the game screen", Median(ours.game_processes), Median(theirs.game_processes),
      "");
  Row("idle processor time at the game screen", Median(ours.idle_game), Median(theirs.idle_game),
      "% of a core");
  std::printf("%-46s %9.3f %9s %7s  MB\n", "program file, stripped",
              static_cast<double>(StrippedSize(shipped)) / 1e6, "", "");
  return 0;
}
