// Prints what one click on a page that asks for 300 windows costs: the windows that open, the
// memory of the program with its engine processes before the click and once the flood is over,
// and how long the program then takes to answer (a window shown again). Runs the real program
// under Xvfb against the fixture server, like the end-to-end tests.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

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

constexpr int kPanelCentreX = 370 + 675 / 2;
constexpr int kPanelCentreY = 195 + 360 / 2;

void Settle() {
  (void)WaitFor([] { return false; }, std::chrono::seconds{3});
}

}  // namespace

int main() {
  if (!VirtualScreen::Shared().Start()) {
    std::cerr << "cannot start Xvfb: " << VirtualScreen::Shared().Error() << "\n";
    return 1;
  }
  XSession x(VirtualScreen::Shared().Display());
  Sandbox sandbox;
  FixtureServer server(TAVREL_E2E_PORT);
  server.Route("/popup", {"<!DOCTYPE html><html><body style='background:#2050c0'></body></html>"});
  server.Route("/login/121",
               {"<!DOCTYPE html><html><body style='margin:0;height:100vh;background:#3cb371'>"
                "<script>document.onclick=function(){var n=0;for(var i=0;i<300;++i)"
                "if(window.open('/popup','','width=200,height=150'))++n;"
                "new Image().src='/opened?n='+n;};</script></body></html>"});
  Program program(
      SandboxedLaunch(sandbox, std::filesystem::path{TAVREL_E2E_PROGRAM_DIR} / "tavrel_e2e_121",
                      VirtualScreen::Shared().Display(), sandbox.Root() / "program.log"));

  std::optional<WindowState> launcher;
  if (!WaitFor([&] {
        launcher = x.FindWindow(program.Pid(), "Form1");
        return launcher && launcher->Viewable;
      })) {
    std::cerr << "the launcher did not show; program " << program.Status() << "\n";
    return 1;
  }
  Settle();
  const long before = GroupResidentKb(program.Pid());
  x.Click(launcher->Left + kPanelCentreX, launcher->Top + kPanelCentreY);
  const auto opened = server.WaitForRequest([](const Request& r) { return r.Path() == "/opened"; });
  if (!opened) {
    std::cerr << "the page's loop did not end; program " << program.Status() << "\n";
    return 1;
  }
  Settle();
  const long after = GroupResidentKb(program.Pid());
  // The program answers: moving the launcher away and back shows it at once.
  const auto answer_start = std::chrono::steady_clock::now();
  x.MoveWindow(launcher->Id, launcher->Left + 10, launcher->Top);
  const bool answered = WaitFor([&] {
    const auto moved = x.FindWindow(program.Pid(), "Form1");
    return moved && moved->Left == launcher->Left + 10;
  });
  const double answer_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - answer_start)
          .count();
  int shown = 0;
  for (const WindowState& window : x.WindowsOf(program.Pid()))
    shown += window.Viewable && !window.OverrideRedirect ? 1 : 0;
  program.Kill();
  std::printf("windows the page got of 300              %s\n",
              opened->Target.substr(opened->Target.find('=') + 1).c_str());
  std::printf("program windows shown afterwards         %d\n", shown);
  std::printf("memory with engine processes, before     %8.1f MiB\n",
              static_cast<double>(before) / 1024.0);
  std::printf("memory with engine processes, after      %8.1f MiB (%.2f x)\n",
              static_cast<double>(after) / 1024.0,
              static_cast<double>(after) / static_cast<double>(before));
  std::printf("program answers a move after the flood   %s (%.0f ms)\n", answered ? "yes" : "no",
              answer_ms);
  return answered ? 0 : 1;
}
