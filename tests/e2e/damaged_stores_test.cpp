// Stores of the engine's on disk that it cannot read, as a crash or a full disk leaves them: the
// program sets them aside, keeps them, and starts with new ones, so the player is not logged out
// for good.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "harness/E2eTest.h"
#include "harness/GamePages.h"

namespace tavrel::e2e {
namespace {

namespace fs = std::filesystem;

// The login page's cookie that outlives the program, unlike its session cookie.
constexpr const char* kKeptCookie = "tavrel_remember=player-one";

std::string ReadFile(const fs::path& path) {
  std::ifstream in{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{in}, {}};
}

// The lines of text that contain part.
int LinesWith(const std::string& text, const std::string& part) {
  std::istringstream lines{text};
  int count = 0;
  for (std::string line; std::getline(lines, line);)
    count += line.find(part) != std::string::npos ? 1 : 0;
  return count;
}

class DamagedStores : public E2eTest {};

// Random bytes in the cookie database: the player logs in, the login's cookie reaches the game
// page, and it is stored: the next start sends it again. The damaged file stays, renamed.
TEST_F(DamagedStores, ACookieStoreOfRandomBytesIsSetAsideAndTheLoginIsKept) {
  const fs::path store = sandbox_->DataHome() / "tavrel" / "cookies.sqlite";
  fs::create_directories(store.parent_path());
  std::string damaged(16384, '\0');
  std::mt19937 bytes{19};
  for (char& byte : damaged)
    byte = static_cast<char>(bytes() & 0xFF);
  std::ofstream{store, std::ios::binary} << damaged;

  server_->Route("/game/121/start", {GamePage("Tavrel")});
  Page login{
      LaunchingLoginPage({.How = LaunchBy::PostForm,
                          .Addresses = {"client://loadgame|" + Address("/game/121/start")}})};
  login.Headers = {{"Set-Cookie", std::string{kKeptCookie} + "; Path=/; Max-Age=86400"}};
  server_->Route("/login/121", login);
  Start(121);
  const auto game =
      server_->WaitForRequest([](const Request& r) { return r.Path() == "/game/121/start"; });
  ASSERT_TRUE(game) << "the game page was not asked for";
  EXPECT_NE(game->Header("Cookie").value_or("").find(kKeptCookie), std::string::npos)
      << "the game page was asked for without the login's cookie";

  const fs::path aside = store.string() + ".damaged";
  EXPECT_EQ(ReadFile(aside), damaged) << "the damaged store is not kept as " << aside;
  // Written to the new store, which the engine keeps in one file or with its log beside it.
  EXPECT_TRUE(WaitFor([&] {
    return (ReadFile(store) + ReadFile(store.string() + "-wal")).find("tavrel_remember") !=
           std::string::npos;
  })) << "the cookie is not in the new store";
  const std::string log = ReadFile(OutputDir() / "program.log");
  EXPECT_EQ(LinesWith(log, aside.string()), 1) << log;
  EXPECT_EQ(LinesWith(log, "cookie store"), 1) << log;
  program_->Kill();

  // The next start: the login page is asked for with the stored cookie, and nothing more is set
  // aside.
  const std::size_t before = server_->Requests().size();
  server_->Route("/login/121", {ColourPage("Login", kLoginPageColour)});
  Start(121);
  std::optional<Request> again;
  static_cast<void>(WaitFor([&] {
    const std::vector<Request> all = server_->Requests();
    for (std::size_t i = before; i < all.size() && !again; ++i) {
      if (all[i].Path() == "/login/121")
        again = all[i];
    }
    return again.has_value();
  }));
  ASSERT_TRUE(again) << "the second start did not ask for the login page";
  EXPECT_NE(again->Header("Cookie").value_or("").find(kKeptCookie), std::string::npos)
      << "the second start sent no stored cookie";
  EXPECT_EQ(ReadFile(aside), damaged);
  EXPECT_FALSE(fs::exists(store.string() + ".damaged-2"));
  EXPECT_EQ(LinesWith(ReadFile(OutputDir() / "program.log"), "cookie store"), 0);
}

}  // namespace
}  // namespace tavrel::e2e
