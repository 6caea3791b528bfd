// Pages the client does not control, tried as an attacker would: downloads that would write or
// delete the player's files, print and script dialogs in loops, floods of windows, a web process
// that dies, and a program file with a very long name. None may harm the player's files or keep
// the player from leaving.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/E2eTest.h"
#include "harness/ExfatVolume.h"
#include "harness/GamePages.h"
#include "harness/WebProcesses.h"

namespace tavrel::e2e {
namespace {

namespace fs = std::filesystem;

// Client geometry of the launcher's close button, and of the game window's exit button from the
// window's right edge.
constexpr int kCloseButtonCentreX = 1050 + 18;
constexpr int kCloseButtonCentreY = 60 + 18;
constexpr int kExitButtonFromRight = 23;
constexpr int kExitButtonCentreY = 17;

// What the program's own page shows when a page's process has died.
constexpr Rgb kStoppedPageColour{0x0E, 0x09, 0x05};

// A player's file: its content and its time of change, which must both stay as they were.
struct Decoy {
  fs::path Path;
  std::string Content;
  fs::file_time_type Changed;
};

Decoy MakeDecoy(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream{path, std::ios::binary} << content;
  // An hour old, so that a rewrite with the same bytes still shows.
  const fs::file_time_type changed = fs::last_write_time(path) - std::chrono::hours{1};
  fs::last_write_time(path, changed);
  return {path, content, changed};
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in{path, std::ios::binary};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file and folder directly in folder.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator{folder, error})
    names.insert(entry.path().filename().string());
  return names;
}

// A download as a partner's server would send it: the name it suggests, content of its choosing.
Page Attachment(const std::string& name, const std::string& content) {
  return {.Body = content,
          .ContentType = "application/octet-stream",
          .Headers = {{"Content-Disposition", "attachment; filename=\"" + name + "\""}}};
}

class HostilePage : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    downloads_ = sandbox_->Home() / "Downloads";
    fs::create_directories(downloads_);
    std::ofstream{sandbox_->ConfigHome() / "user-dirs.dirs"}
        << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
    thesis_ = MakeDecoy(sandbox_->Home() / "thesis.odt", "the player's thesis");
    report_ = MakeDecoy(downloads_ / "report.pdf", "the player's report");
  }

  void ExpectDecoysUntouched() {
    for (const Decoy* decoy : {&thesis_, &report_}) {
      ASSERT_TRUE(fs::exists(decoy->Path)) << decoy->Path << " was deleted";
      EXPECT_EQ(ReadFile(decoy->Path), decoy->Content) << decoy->Path << " was rewritten";
      EXPECT_EQ(fs::last_write_time(decoy->Path), decoy->Changed) << decoy->Path << " was touched";
    }
  }

  // The launcher, once shown with the login page painted.
  WindowState ShowLauncher(int channel = 121) {
    Start(channel);
    const Seen shown = WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; });
    EXPECT_TRUE(shown.Held) << "the launcher (role Form1) is not shown";
    return shown.Last.value_or(WindowState{});
  }

  // The game window, once shown with the game page painted.
  WindowState ShowGamePage() {
    const Seen game = WaitForWindow("Form2", [](const WindowState& w) { return w.Viewable; });
    EXPECT_TRUE(game.Held) << "the game window (role Form2) is not shown";
    if (!game.Held)
      return WindowState{};
    const ScreenPoint centre = GamePageCentre(*game.Last);
    EXPECT_TRUE(WaitFor([&] {
      return x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0) == kGamePageColour;
    })) << "the game page does not show";
    return *game.Last;
  }

  void ClickPage(const WindowState& launcher, int dx = 0) {
    const int x = launcher.Left + kPanelLeft + kPanelWidth / 2 + dx;
    const int y = launcher.Top + kPanelTop + kPanelHeight / 2;
    ASSERT_TRUE(WaitFor([&] { return x_->Capture(x, y, 1, 1).At(0, 0) == kLoginPageColour; }))
        << "the login page does not show";
    x_->Click(x, y);
  }

  // The program's shown windows other than its two forms and its menus: dialogs, page windows.
  std::vector<WindowState> OtherWindows() {
    std::vector<WindowState> others;
    for (const WindowState& window : x_->WindowsOf(program_->Pid())) {
      if (!window.Viewable || window.OverrideRedirect)
        continue;
      const auto form1 = x_->FindWindow(program_->Pid(), "Form1");
      const auto form2 = x_->FindWindow(program_->Pid(), "Form2");
      if ((form1 && form1->Id == window.Id) || (form2 && form2->Id == window.Id))
        continue;
      others.push_back(window);
    }
    return others;
  }

  // Waits for exactly one such window and puts the pointer on it, so that keys reach it.
  std::optional<WindowState> WaitForDialog() {
    std::vector<WindowState> others;
    if (!WaitFor([&] {
          others = OtherWindows();
          return others.size() == 1;
        })) {
      ADD_FAILURE() << "expected one dialog, the program shows " << others.size();
      return std::nullopt;
    }
    x_->MovePointer(others[0].Left + others[0].Width / 2, others[0].Top + others[0].Height / 2);
    return others[0];
  }

  void CloseLauncherAndExpectExit(const WindowState& launcher) {
    x_->Click(launcher.Left + kCloseButtonCentreX, launcher.Top + kCloseButtonCentreY);
    ASSERT_TRUE(WaitFor([&] { return program_->Exited(); }))
        << "the program still runs after its close button was clicked";
    EXPECT_EQ(program_->ExitCode(), 0) << program_->Status();
  }

  // After the page reported with a request for path, the program has a little more time to act
  // on what the page did before it: it must not write anything.
  void ExpectNothingWrittenAfter(const std::string& path) {
    ASSERT_TRUE(server_->WaitForRequest([&](const Request& r) { return r.Path() == path; }))
        << "the page did not get as far as " << path;
    const std::set<std::string> home = Entries(sandbox_->Home());
    const std::set<std::string> downloads = Entries(downloads_);
    EXPECT_FALSE(WaitFor(
        [&] {
          return Entries(sandbox_->Home()) != home || Entries(downloads_) != downloads ||
                 !OtherWindows().empty();
        },
        std::chrono::seconds{2}))
        << "a file was written or a dialog opened after the page's attack";
    EXPECT_EQ(Entries(downloads_), (std::set<std::string>{"report.pdf"}));
    ExpectDecoysUntouched();
  }

  fs::path downloads_;
  Decoy thesis_;
  Decoy report_;
};

// Every way a page starts a download by itself, at once: a frame, a script's click on a link
// with a download name, a page that navigates to a file the engine cannot show. Each names a
// file the player has.
TEST_F(HostilePage, DownloadsThePlayerDidNotStartAreRefusedWithoutADialog) {
  server_->Route("/download/thesis", {Attachment("thesis.odt", "the page's thesis")});
  server_->Route("/download/report", {Attachment("../Downloads/report.pdf", "the page's report")});
  server_->Route("/download/plain", {.Body = "the page's data", .ContentType = "application/x-x"});
  server_->Route("/login/121",
                 {ColourPage("Login", kLoginPageColour,
                             "<iframe src=\"/download/thesis\"></iframe>"
                             "<iframe src=\"/download/report\"></iframe>"
                             "<iframe name=\"f\"></iframe><script>"
                             "var a=document.createElement('a');a.href='/download/report';"
                             "a.download='report.pdf';document.body.appendChild(a);a.click();"
                             "setTimeout(function(){window.open('/download/plain','f');},300);"
                             "setTimeout(function(){new Image().src='/attacked';},1500);"
                             "</script>")});
  const WindowState launcher = ShowLauncher();
  for (const std::string path : {"/download/thesis", "/download/report", "/download/plain"}) {
    EXPECT_TRUE(server_->WaitForRequest([&](const Request& r) { return r.Path() == path; }))
        << "the page's download " << path << " never reached the server";
  }
  ExpectNothingWrittenAfter("/attacked");
  CloseLauncherAndExpectExit(launcher);
}

// A download the player clicks asks where to save it: cancelling writes nothing, the name of a
// file the player has is replaced only after the dialog's own question, and a new name is saved.
TEST_F(HostilePage, ADownloadThePlayerClicksAsksWhereAndWritesOnlyThere) {
  server_->Route("/download/report", {Attachment("report.pdf", "the page's report")});
  server_->Route("/download/fresh", {Attachment("..fresh.txt", "fresh content")});
  server_->Route(
      "/login/121",
      {ColourPage("Login", kLoginPageColour,
                  "<a href=\"/download/report\" style=\"position:fixed;left:0;top:0;"
                  "width:50%;height:100%\"></a><a href=\"/download/fresh\" "
                  "style=\"position:fixed;left:50%;top:0;width:50%;height:100%\"></a>")});
  const WindowState launcher = ShowLauncher();

  // Cancelled at once.
  ClickPage(launcher, -kPanelWidth / 4);
  ASSERT_TRUE(WaitForDialog()) << "no save dialog after the player's click";
  x_->PressKeys({"Escape"});
  ASSERT_TRUE(WaitFor([&] { return OtherWindows().empty(); })) << "the save dialog stays";
  ExpectDecoysUntouched();

  // The suggested name is the player's file: the dialog asks before replacing it, and the player
  // says no, then cancels.
  ClickPage(launcher, -kPanelWidth / 4);
  ASSERT_TRUE(WaitForDialog()) << "no save dialog after the player's second click";
  x_->PressKeys({"Return"});
  std::vector<WindowState> shown;
  ASSERT_TRUE(WaitFor([&] {
    shown = OtherWindows();
    return shown.size() == 2;
  })) << "no question before replacing the player's file";
  const WindowState& question = shown.back();
  x_->MovePointer(question.Left + question.Width / 2, question.Top + question.Height / 2);
  x_->PressKeys({"Escape"});
  ASSERT_TRUE(WaitFor([&] { return OtherWindows().size() == 1; }));
  x_->PressKeys({"Escape"});
  ASSERT_TRUE(WaitFor([&] { return OtherWindows().empty(); })) << "the save dialog stays";
  ExpectDecoysUntouched();

  // A new name, cleaned of its leading dots, is saved where the player said, and nothing else
  // stays behind.
  ClickPage(launcher, kPanelWidth / 4);
  ASSERT_TRUE(WaitForDialog()) << "no save dialog after the player's third click";
  x_->PressKeys({"Return"});
  const fs::path saved = downloads_ / "fresh.txt";
  EXPECT_TRUE(WaitFor([&] { return fs::exists(saved) && ReadFile(saved) == "fresh content"; }))
      << "the download was not saved as " << saved;
  EXPECT_TRUE(WaitFor([&] {
    return Entries(downloads_) == std::set<std::string>{"report.pdf", "fresh.txt"};
  })) << "the downloads folder holds more than the two files";
  ExpectDecoysUntouched();
  CloseLauncherAndExpectExit(launcher);
}

// Where the player saves a download: the home folder, or a stick with exFAT, which has no hard
// links and no rename that refuses to replace.
enum class Volume { Home, Stick, ReadOnlyStick };

// A download the player saves, and what the folder holds then.
struct SaveCase {
  std::string Name;
  Volume Where;
  std::string Suggested;               // the name the server suggests
  std::size_t Bytes;                   // of content
  std::vector<std::string> There;      // files in the folder before the click
  std::vector<std::string> Meanwhile;  // files that appear while the download arrives
  std::string SavedAs;                 // where the download ends up, empty for nowhere chosen
  std::string Notice;  // the title of the notice the player then sees, empty for none
  std::string Said;    // part of what the notice says
};

void PrintTo(const SaveCase& save, std::ostream* out) {
  *out << save.Name;
}

// "stem (from).ext" ... "stem (to).ext"
std::vector<std::string> NumberedNames(const std::string& stem, const std::string& extension,
                                       int from, int to) {
  std::vector<std::string> names;
  for (int number = from; number <= to; ++number)
    names.push_back(stem + " (" + std::to_string(number) + ")" + extension);
  return names;
}

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i)
    all += text;
  return all;
}

constexpr const char* kNotSaved = "The download was not saved";
constexpr const char* kKeptElsewhere = "The download is kept elsewhere";
constexpr const char* kArriving = ".tavrel-download-";

class SaveDownload : public HostilePage, public ::testing::WithParamInterface<SaveCase> {
 protected:
  void TearDown() override {
    volume_.reset();
    HostilePage::TearDown();
  }

  // The folder the save dialog opens in, on the case's volume.
  fs::path PrepareFolder(Volume where) {
    if (where == Volume::Home)
      return downloads_;
    // The image lies outside the home, as a stick's device does.
    volume_ =
        std::make_unique<ExfatVolume>(sandbox_->Root() / "stick.img", 8 << 20,
                                      sandbox_->Home() / "Stick", where == Volume::ReadOnlyStick);
    std::ofstream{sandbox_->ConfigHome() / "user-dirs.dirs"}
        << "XDG_DOWNLOAD_DIR=\"$HOME/Stick\"\n";
    return volume_->Root();
  }

  [[nodiscard]] std::optional<WindowState> Notice() {
    return x_->FindWindow(program_->Pid(), "DownloadNotice");
  }

  // The program's line on its error output that tells the notice.
  [[nodiscard]] std::string NoticeLine(const std::string& title) {
    std::ifstream log{OutputDir() / "program.log"};
    for (std::string line; std::getline(log, line);) {
      if (line.find(title) != std::string::npos)
        return line;
    }
    return {};
  }

  // A file of the player's, written and closed, and there as written.
  [[nodiscard]] static ::testing::AssertionResult WritePlayersFile(const fs::path& path) {
    const std::string content = "the player's " + path.filename().string();
    std::ofstream out{path, std::ios::binary};
    out << content;
    out.close();
    if (!out || ReadFile(path) != content)
      return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }

  [[nodiscard]] int RequestsFor(const std::string& path) const {
    int count = 0;
    for (const Request& request : server_->Requests())
      count += request.Path() == path ? 1 : 0;
    return count;
  }

  [[nodiscard]] static bool Arriving(const fs::path& folder) {
    for (const std::string& name : Entries(folder)) {
      if (name.starts_with(kArriving))
        return true;
    }
    return false;
  }

  std::unique_ptr<ExfatVolume> volume_;
};

// The download arrives in part, then the files of Meanwhile appear, then the rest arrives. No
// file of the player's is ever replaced without their word, and no finished download is ever
// removed.
TEST_P(SaveDownload, NeverLosesTheDownloadOrThePlayersFiles) {
  const SaveCase& save = GetParam();
  ASSERT_TRUE(MachineNetwork() != nullptr || save.Where == Volume::Home)
      << "a stick needs the test process's own mount namespace, which main makes with its "
         "network; the machine refused them";
  const fs::path folder = PrepareFolder(save.Where);
  std::set<std::string> expected = Entries(folder);
  for (const std::string& name : save.There) {
    ASSERT_TRUE(WritePlayersFile(folder / name));
    expected.insert(name);
  }
  std::string content(save.Bytes, '\0');
  for (std::size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>('a' + i * 7 % 26);
  Page download = Attachment(save.Suggested, content);
  download.SentBeforeRelease = 1024;
  server_->Route("/download/file", download);
  server_->Route("/login/121",
                 {ColourPage("Login", kLoginPageColour,
                             "<a href=\"/download/file\" style=\"position:fixed;left:0;top:0;"
                             "width:100%;height:100%\"></a>")});
  const WindowState launcher = ShowLauncher();
  ClickPage(launcher);
  ASSERT_TRUE(WaitForDialog()) << "no save dialog after the player's click";
  x_->PressKeys({"Return"});
  if (expected.contains(save.SavedAs)) {
    std::vector<WindowState> shown;
    ASSERT_TRUE(WaitFor([&] {
      shown = OtherWindows();
      return shown.size() == 2;
    })) << "no question before replacing the player's file";
    x_->MovePointer(shown.back().Left + shown.back().Width / 2,
                    shown.back().Top + shown.back().Height / 2);
    x_->PressKeys({"Return"});
  }
  ASSERT_TRUE(WaitFor([&] { return Arriving(folder) || Notice(); }))
      << "the download neither arrives nor says why not";
  for (const std::string& name : save.Meanwhile) {
    ASSERT_TRUE(WritePlayersFile(folder / name));
    expected.insert(name);
  }
  server_->Release("/download/file");

  if (!save.SavedAs.empty()) {
    EXPECT_TRUE(WaitFor([&] { return ReadFile(folder / save.SavedAs) == content; }))
        << "the download is not at " << save.SavedAs << "; the folder holds "
        << ::testing::PrintToString(Entries(folder)) << "; the server was asked for it "
        << RequestsFor("/download/file") << " times";
    expected.insert(save.SavedAs);
    EXPECT_TRUE(WaitFor([&] { return !Arriving(folder); })) << "the arrival folder stays";
  }
  if (!save.Notice.empty()) {
    std::optional<WindowState> notice;
    ASSERT_TRUE(WaitFor([&] {
      notice = Notice();
      return notice && notice->Viewable;
    })) << "the player is not told; the folder holds "
        << ::testing::PrintToString(Entries(folder));
    EXPECT_EQ(notice->Title, save.Notice);
    const std::string line = NoticeLine(save.Notice);
    EXPECT_NE(line.find(save.Said), std::string::npos) << line;
    const std::string kept_at = "It is kept at ";
    if (const std::size_t at = line.find(kept_at); at != std::string::npos) {
      const fs::path kept = line.substr(at + kept_at.size());
      EXPECT_EQ(ReadFile(kept), content) << "the finished download is not at " << kept;
      expected.insert(kept.parent_path().filename().string());
    }
  } else {
    EXPECT_FALSE(Notice()) << "a notice shows for a download that went well";
  }
  // Nothing else is there, and the player's files are as they were.
  EXPECT_TRUE(WaitFor([&] { return Entries(folder) == expected; }));
  for (const std::string& name : save.There) {
    if (name != save.SavedAs) {
      EXPECT_EQ(ReadFile(folder / name), "the player's " + name);
    }
  }
  for (const std::string& name : save.Meanwhile)
    EXPECT_EQ(ReadFile(folder / name), "the player's " + name);
  ExpectDecoysUntouched();
  CloseLauncherAndExpectExit(launcher);
}

INSTANTIATE_TEST_SUITE_P(
    Places, SaveDownload,
    ::testing::Values(
        SaveCase{
            "NewNameOnAStick", Volume::Stick, "report.bin", 4096, {}, {}, "report.bin", "", ""},
        SaveCase{"ReplacedOnAStick",
                 Volume::Stick,
                 "report.bin",
                 4096,
                 {"report.bin", "report (2).bin"},
                 {},
                 "report.bin",
                 "",
                 ""},
        SaveCase{"NameTakenMeanwhileOnAStick",
                 Volume::Stick,
                 "report.bin",
                 4096,
                 {"report (2).bin"},
                 {"report.bin"},
                 "report (3).bin",
                 "",
                 ""},
        SaveCase{"EveryNameTakenOnAStick",
                 Volume::Stick,
                 "report.bin",
                 4096,
                 NumberedNames("report", ".bin", 2, 99),
                 {"report.bin"},
                 "",
                 kKeptElsewhere,
                 "every numbered name are taken"},
        SaveCase{"ReadOnlyStick",
                 Volume::ReadOnlyStick,
                 "report.bin",
                 4096,
                 {},
                 {},
                 "",
                 kNotSaved,
                 "cannot be written to"},
        SaveCase{"FullStick",
                 Volume::Stick,
                 "report.bin",
                 8 << 20,
                 {},
                 {},
                 "",
                 kNotSaved,
                 "disk is full"},
        SaveCase{"NameLongerThanTheEngineCanWrite",
                 Volume::Home,
                 Repeated("\xE5\x90\x8D", 100) + ".txt",
                 4096,
                 {},
                 {},
                 Repeated("\xE5\x90\x8D", 80) + ".txt",
                 "",
                 ""}),
    [](const auto& info) { return info.param.Name; });

// Print and script dialogs in loops: printing needs the player's click, once per click, and the
// close button works throughout.
struct LoopCase {
  std::string Name;
  std::string Script;  // runs when the page has loaded
  bool Click;          // the player clicks the page once
  int Dialogs;         // dialogs the player then sees, one after the other, and cancels
};

void PrintTo(const LoopCase& loop, std::ostream* out) {
  *out << loop.Name;
}

class DialogLoop : public HostilePage, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(DialogLoop, NeverTrapsThePlayer) {
  const LoopCase& loop = GetParam();
  server_->Route("/login/121",
                 {ColourPage("Login", kLoginPageColour, "<script>" + loop.Script + "</script>")});
  const WindowState launcher = ShowLauncher();
  if (loop.Click)
    ClickPage(launcher);
  for (int i = 0; i < loop.Dialogs; ++i) {
    ASSERT_TRUE(WaitForDialog()) << "dialog " << i + 1 << " does not show";
    x_->PressKeys({"Escape"});
    ASSERT_TRUE(WaitFor([&] { return OtherWindows().empty(); })) << "the dialog stays";
  }
  ExpectNothingWrittenAfter("/looped");
  CloseLauncherAndExpectExit(launcher);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DialogLoop,
    ::testing::Values(
        LoopCase{"PrintOnLoad", "for(var i=0;i<50;++i)print();new Image().src='/looped';", false,
                 0},
        LoopCase{"PrintPerClick",
                 "document.onclick=function(){for(var i=0;i<3;++i)print();"
                 "new Image().src='/looped';};",
                 true, 1},
        LoopCase{"AlertsForEver",
                 "new Image().src='/looped';"
                 "setTimeout(function(){for(;;){alert('a');confirm('b');prompt('c');}},0);",
                 false, 0}),
    [](const auto& info) { return info.param.Name; });

// After the hand-off the hidden login page loops over print and script dialogs; the game
// window's exit button still ends the program at once.
TEST_F(HostilePage, AHiddenLoginPageCannotKeepTheGameFromExiting) {
  server_->Route("/game/qlnx/start", {GamePage("Tavrel")});
  server_->Route("/login/1", {ColourPage("Login", kLoginPageColour,
                                         "<script>setTimeout(function(){new Image().src='/looping';"
                                         "for(;;){print();alert('a');confirm('b');}},500);"
                                         "location.href='" +
                                             Address("/game/qlnx/start") + "';</script>")});
  Start(1);
  const WindowState game = ShowGamePage();
  ASSERT_FALSE(HasFailure());
  const auto looping =
      server_->WaitForRequest([](const Request& r) { return r.Path() == "/looping"; });
  if (looping) {
    // The hidden page is in its loop, or the launcher let go of it: either way no dialog shows.
    EXPECT_TRUE(OtherWindows().empty()) << "a dialog of the hidden login page shows";
  }
  x_->Click(game.Left + game.Width - kExitButtonFromRight, game.Top + kExitButtonCentreY);
  ASSERT_TRUE(WaitFor([&] { return program_->Exited(); }))
      << "the program still runs after the game window's exit button was clicked";
  EXPECT_EQ(program_->ExitCode(), 0) << program_->Status();
}

// One click that asks for 300 windows gets a few; the page sees the rest blocked, and the
// program stays in the player's hands.
TEST_F(HostilePage, AFloodOfWindowsIsCut) {
  server_->Route("/popup", {ColourPage("Popup", kGamePageColour)});
  server_->Route("/login/121",
                 {ColourPage("Login", kLoginPageColour,
                             "<script>document.onclick=function(){var n=0;"
                             "for(var i=0;i<300;++i)if(window.open('/popup','','width=200,"
                             "height=150'))++n;new Image().src='/opened?n='+n;};</script>")});
  const WindowState launcher = ShowLauncher();
  ClickPage(launcher);
  const auto opened =
      server_->WaitForRequest([](const Request& r) { return r.Path() == "/opened"; });
  ASSERT_TRUE(opened) << "the page's loop did not end";
  const int count = std::stoi(opened->Target.substr(opened->Target.find('=') + 1));
  EXPECT_GE(count, 1) << "the player's click opened no window at all";
  EXPECT_LE(count, 8) << opened->Target;
  EXPECT_LE(OtherWindows().size(), 8u);
  CloseLauncherAndExpectExit(launcher);
}

// The game's web process dies: the window says so instead of a dead frame, and F5 loads the
// game page again.
TEST_F(HostilePage, TheGameWindowRecoversFromADeadWebProcess) {
  server_->Route("/game/121/start", {GamePage("Tavrel")});
  server_->Route(
      "/login/121",
      {LaunchingLoginPage({.How = LaunchBy::PostForm,
                           .Addresses = {"client://loadgame|" + Address("/game/121/start")}})});
  Start(121);
  const WindowState game = ShowGamePage();
  ASSERT_FALSE(HasFailure());
  const ScreenPoint centre = GamePageCentre(game);

  const std::vector<pid_t> web = WebProcessesOf(program_->Pid());
  ASSERT_FALSE(web.empty()) << "the program has no web process";
  for (const pid_t pid : web)
    kill(pid, SIGKILL);
  Rgb seen;
  ASSERT_TRUE(WaitFor([&] {
    seen = x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0);
    return seen == kStoppedPageColour;
  })) << "after its web process died the game window shows "
      << seen;

  x_->Click(centre.X, centre.Y);
  x_->PressKeys({"F5"});
  const auto again = server_->WaitForRequest(
      [](const Request& r) { return r.Path() == "/game/121/start" && r.Method == "GET"; });
  ASSERT_TRUE(again) << "F5 did not ask for the game page again";
  EXPECT_TRUE(WaitFor([&] {
    seen = x_->Capture(centre.X, centre.Y, 1, 1).At(0, 0);
    return seen == kGamePageColour;
  })) << "after F5 the game window shows "
      << seen;
  EXPECT_FALSE(program_->Exited()) << program_->Status();
}

// The longest file name a player's file system allows, deep in folders: the program starts,
// shows the login page and makes its shortcut.
TEST_F(HostilePage, AProgramWithTheLongestNameStarts) {
  fs::path folder = sandbox_->Root();
  while (folder.string().size() < 3600)
    folder /= std::string(200, 'd');
  fs::create_directories(folder);
  const fs::path program = folder / std::string(255, 'n');
  fs::copy_file(ProgramFile(121), program);
  fs::permissions(program, fs::perms::owner_all);
  ASSERT_GE(program.string().size(), 3800u);
  StartFile(program);
  ASSERT_TRUE(WaitForWindow("Form1", [](const WindowState& w) { return w.Viewable; }).Held)
      << "the launcher is not shown; program " << program_->Status();
  EXPECT_TRUE(server_->WaitForRequest([](const Request& r) { return r.Path() == "/login/121"; }))
      << "the login page was not asked for";
  EXPECT_TRUE(WaitFor([&] { return !Entries(sandbox_->Desktop()).empty(); }))
      << "no shortcut on the desktop";
  EXPECT_FALSE(program_->Exited()) << program_->Status();
}

}  // namespace
}  // namespace tavrel::e2e
