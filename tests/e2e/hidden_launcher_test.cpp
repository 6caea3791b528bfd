// What the hidden launcher keeps after a hand-off. Most launches leave it on a blank page, so the
// login page's scripts, timers and requests end with the hand-off; the channel-1 launch keeps the
// login page, which goes on running. A login page that asks the partner's server for a ping every
// 100 ms shows which: the server sees whether the pings stop. A launcher left on a blank page
// needs no web process of its own any more.
#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "harness/E2eTest.h"
#include "harness/WebProcesses.h"

namespace tavrel::e2e {
namespace {

using namespace std::chrono_literals;

struct ReleaseCase {
  std::string Name;
  int Channel;
  std::string LaunchAddress;  // where the login page's form posts, with {} for the server
  std::string GamePath;       // what the game's server is asked for
  bool PageKept;
};

void PrintTo(const ReleaseCase& release, std::ostream* out) {
  *out << release.Name;
}

std::string LoginPath(int channel) {
  return channel == 17 ? "/login17" : "/login/" + std::to_string(channel);
}

// Pings three times, then posts the login form to the launch address, and goes on pinging.
std::string PingingLoginPage(const std::string& ping_path, const std::string& launch_address) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Login</title></head><body>"
         "<form id=\"launch\" method=\"post\" action=\"" +
         launch_address +
         "\"><input type=\"hidden\" name=\"user\" value=\"player\"></form><script>var n=0;"
         "setInterval(function(){fetch('" +
         ping_path +
         "?'+(++n),{cache:'no-store'}).catch(function(){});"
         "if(n===3)document.getElementById('launch').submit();},100);</script></body></html>";
}

// The game page pings too: its pings tell how long the program has run since the hand-off.
constexpr const char* kGamePing = "/game/alive";
const std::string kPingingGamePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Game</title></head><body><script>"
    "setInterval(function(){fetch('" +
    std::string{kGamePing} + "?'+Date.now(),{cache:'no-store'});},100);</script></body></html>";

class HiddenLauncher : public E2eTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(HiddenLauncher, LetsGoOfTheLoginPageUnlessTheLaunchKeepsIt) {
  const ReleaseCase& release = GetParam();
  const std::string ping = LoginPath(release.Channel) + "/ping";
  std::string launch = release.LaunchAddress;
  launch.replace(launch.find("{}"), 2, Address(""));
  server_->Route(LoginPath(release.Channel), {PingingLoginPage(ping, launch)});
  server_->Route(release.GamePath, {kPingingGamePage});
  Start(release.Channel);

  const auto game = server_->WaitForRequest(
      [&](const Request& request) { return request.Path() == release.GamePath; });
  ASSERT_TRUE(game) << "the game's server received no request for " << release.GamePath;
  const auto handed_off = game->Arrived;
  // Two seconds of the game page's own pings after the hand-off: long enough for a page still
  // running to be heard from, measured by the program's own timers however busy the machine.
  ASSERT_TRUE(server_->WaitForRequest([&](const Request& request) {
    return request.Path() == kGamePing && request.Arrived >= handed_off + 2s;
  })) << "the game page did not keep pinging";

  const auto pinged_late = [&](const Request& request) {
    return request.Path() == ping && request.Arrived > handed_off + 1s;
  };
  if (release.PageKept) {
    // A hidden page's timers may be slowed down to one a second, and a busy machine delays them
    // further: the kept page's next ping is waited for.
    EXPECT_TRUE(server_->WaitForRequest(pinged_late))
        << "the login page stopped pinging, though the launcher keeps it";
  } else {
    std::optional<Request> late;
    for (const Request& request : server_->Requests()) {
      if (pinged_late(request)) {
        late = request;
        break;
      }
    }
    EXPECT_FALSE(late) << "the login page still pings after the hand-off: " << late->Target;
  }
  const auto launcher = x_->FindWindow(program_->Pid(), "Form1");
  ASSERT_TRUE(launcher);
  EXPECT_FALSE(launcher->Viewable) << "the launcher shows: " << *launcher;
  // A launcher left on its blank page lets its web process go; only the game's stays.
  const std::size_t processes = release.PageKept ? 2 : 1;
  EXPECT_TRUE(WaitFor([&] { return WebProcessesOf(program_->Pid()).size() == processes; }))
      << WebProcessesOf(program_->Pid()).size() << " web processes, not " << processes;
}

// Ending a process takes the processor for a while, which the game's page needs as it loads: the
// launcher's process stays until the game's page has loaded. The game's server sends the page's
// first part, whose script pings while the rest is held back.
class HiddenLauncherProcess : public E2eTest {};

TEST_F(HiddenLauncherProcess, EndsOnceTheGamePageHasLoaded) {
  const std::string game_path = "/game/121/start";
  const std::string script =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><script>"
      "setInterval(function(){fetch('" +
      std::string{kGamePing} + "?'+Date.now(),{cache:'no-store'});},100);</script>";
  // Padded past what the engine reads ahead of its parser.
  const std::string first_part = script + "<!--" + std::string(4096, ' ') + "-->";
  Page game{first_part + "<p>Game</p></body></html>"};
  game.SentBeforeRelease = first_part.size();
  server_->Route(game_path, game);
  server_->Route(LoginPath(121), {PingingLoginPage(LoginPath(121) + "/ping",
                                                   "client://loadgame|" + Address(game_path))});
  Start(121);

  const auto handed_off =
      server_->WaitForRequest([&](const Request& request) { return request.Path() == game_path; });
  ASSERT_TRUE(handed_off) << "the game's server received no request for " << game_path;
  // Two seconds of the loading page's own pings: the launcher has long been on its blank page.
  ASSERT_TRUE(server_->WaitForRequest([&](const Request& request) {
    return request.Path() == kGamePing && request.Arrived >= handed_off->Arrived + 2s;
  })) << "the game page's first part did not ping";
  EXPECT_EQ(WebProcessesOf(program_->Pid()).size(), 2U)
      << "the launcher's process ended while the game's page loads";

  server_->Release(game_path);
  EXPECT_TRUE(WaitFor([&] { return WebProcessesOf(program_->Pid()).size() == 1; }))
      << WebProcessesOf(program_->Pid()).size() << " web processes once the game's page loaded";
}

// The blank page that takes the launcher off the login page would load in the launcher's process
// while the game's page loads in its own, and take the processor from it: the login page stays
// until the game's page has arrived (and loaded, or a short while after). The game's server holds
// its answer back meanwhile.
TEST_F(HiddenLauncherProcess, KeepsTheLoginPageUntilTheGamePageArrives) {
  const std::string game_path = "/game/121/start";
  const std::string ping = LoginPath(121) + "/ping";
  server_->Route(game_path, {kPingingGamePage});
  server_->Hold(game_path);
  server_->Route(LoginPath(121),
                 {PingingLoginPage(ping, "client://loadgame|" + Address(game_path))});
  Start(121);

  const auto handed_off =
      server_->WaitForRequest([&](const Request& request) { return request.Path() == game_path; });
  ASSERT_TRUE(handed_off) << "the game's server received no request for " << game_path;
  // A hidden page's timers may be slowed down to one a second: a ping well after the hand-off.
  EXPECT_TRUE(server_->WaitForRequest([&](const Request& request) {
    return request.Path() == ping && request.Arrived > handed_off->Arrived + 1s;
  })) << "the login page went before the game's page arrived; its last ping came "
      <<
      [&] {
        auto last = handed_off->Arrived;
        for (const Request& request : server_->Requests()) {
          if (request.Path() == ping)
            last = std::max(last, request.Arrived);
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(last - handed_off->Arrived)
            .count();
      }()
      << " ms after the hand-off";

  server_->Release(game_path);
  const auto game_up =
      server_->WaitForRequest([&](const Request& request) { return request.Path() == kGamePing; });
  ASSERT_TRUE(game_up) << "the game page did not ping once its server answered";
  ASSERT_TRUE(server_->WaitForRequest([&](const Request& request) {
    return request.Path() == kGamePing && request.Arrived >= game_up->Arrived + 2s;
  })) << "the game page did not keep pinging";
  for (const Request& request : server_->Requests()) {
    EXPECT_FALSE(request.Path() == ping && request.Arrived > game_up->Arrived + 1s)
        << "the login page still pings "
        << std::chrono::duration_cast<std::chrono::milliseconds>(request.Arrived - game_up->Arrived)
               .count()
        << " ms after the game page's first ping: " << request.Target;
  }
  EXPECT_TRUE(WaitFor([&] { return WebProcessesOf(program_->Pid()).size() == 1; }))
      << WebProcessesOf(program_->Pid()).size() << " web processes once the game's page loaded";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, HiddenLauncher,
    ::testing::Values(
        ReleaseCase{"LoadGame", 121, "client://loadgame|{}/game/121/start", "/game/121/start",
                    false},
        ReleaseCase{"OpenMode", 121, "{}/game/121/start?openmode=1", "/game/121/start", false},
        ReleaseCase{"ClientForm", 17, "{}/game/17/start?client=pc", "/game/17/start", false},
        // Channel 17 lets the load-game address load; the launcher takes it once it completes.
        ReleaseCase{"LoadGameCompleted", 17, "client://loadgame|{}/game/17/start", "/game/17/start",
                    false},
        ReleaseCase{"ShortCode", 1, "{}/game/qlnx/start", "/game/qlnx/start", true}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace tavrel::e2e
