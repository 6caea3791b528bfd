/*
 * Builds the launcher window, loads the channel's login page in its embedded browser and watches
 * where that browser goes. Each address is put to the launch rules; when one matches, the launcher
 * hides, shows Form2 and passes the address on. ChannelId selects the catalogue row, the rules and
 * a few special cases. Once GameHandedOff is set, the handlers for finished pages, ended processes
 * and close requests leave the launcher alone. The window also derives the machine identifier that
 * some login addresses carry and puts a shortcut on the desktop.
 */
#include "core/EnterForm.h"

#include <array>
#include <cstdio>

#include "core/Artwork.h"
#include "core/GameForm.h"
#include "core/HitTest.h"
#include "core/LaunchRules.h"
#include "core/PageText.h"

namespace tavrel {

std::int32_t ChannelId = 0;
// True until the first blank page has completed. Hand-offs also load the blank page, and those
// later ones must not get the banner.
bool LoadingBannerPending = true;
bool GameHandedOff = false;
TForm1* Form1 = nullptr;

namespace {

constexpr std::string_view kBlank = kBlankPage;
// How long after the login step ran again for an ended process a second end stays ended.
constexpr std::uint32_t kLoginRestartQuietMs = 60000;

// Reads the root element's style; the script throws where a read fails.
const std::string kRootLookupScript = WithRootElement("if(e!=null){var s=e.style;}return 'ok';");

}  // namespace

std::string LinkOpenScript(std::string_view address) {
  std::string script = "window.open('";
  script += address;
  script +=
      "','_blank','channelmode=1,resizable=yes,toolbar=no,menubar=no,titlebar=no,"
      "scrollbars=yes');";
  return script;
}

// "/opt/game/Tavrel.bin" gives "Tavrel.bin", whose fourth character from the end is a dot, so
// "Tavrel" is left. "run.sh" keeps its ending, because only a three-character extension is
// dropped. A path without a separator is taken whole.
std::string ShortcutNameFromPath(std::string_view program_path, char separator) {
  const std::size_t slash = program_path.rfind(separator);
  std::string_view name =
      slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
  if (name.size() > 200) {
    // The byte at the cut is the first one dropped. If a three-byte character fills bytes 198 to
    // 200, the cut steps back from 200 to 198 and the whole character goes. The limit is applied
    // before the extension is removed, so the extension counts towards it.
    std::size_t cut = 200;
    // Never split a multi-byte character.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
      --cut;
    name = name.substr(0, cut);
  }
  // Program files here usually have no extension: only a dot and three characters are one.
  if (name.size() >= 4 && name[name.size() - 4] == '.')
    name.remove_suffix(4);
  return std::string(name);
}

// The caller must supply at least six readable bytes. The thirteenth character of the buffer is
// for the terminator snprintf writes, which the result leaves out: 00 1A 2B 3C 4D 5E becomes
// "001A2B3C4D5E".
std::string FormatAdapterAddress(const std::uint8_t* address) {
  std::array<char, 13> text{};
  std::snprintf(text.data(), text.size(), "%02X%02X%02X%02X%02X%02X", address[0], address[1],
                address[2], address[3], address[4], address[5]);
  return {text.data(), 12};
}

// Keep this in step with BuildFormDescription: a picture visible on opening belongs here, while
// the over and down skins are left out because they appear only once the pointer is used.
std::vector<std::string> LauncherPictures() {
  return {artwork::kAppIcon.Resource,
          artwork::kEnterBackground.Resource,
          artwork::kEnterCloseNormal.Resource,
          artwork::kEnterOfficialNormal.Resource,
          artwork::kEnterRechargeNormal.Resource,
          artwork::kEnterServiceNormal.Resource,
          artwork::kEnterForumNormal.Resource};
}

TForm1::TForm1(TApplication& application) : TForm1(application, kBuildChannelId) {}

// The order matters: the handlers are connected before anything navigates, and the globals are set
// before FormCreate, whose login step reads ChannelId.
TForm1::TForm1(TApplication& application, std::int32_t channel) : TForm(application, "Form1") {
  BuildFormDescription();
  Realize();
  ChannelId = channel;
  LoadingBannerPending = true;
  GameHandedOff = false;
  FormCreate(this);
}

// Runs before the constructor sets ChannelId, so nothing here may depend on it; the address box
// uses kBuildChannelId instead.
void TForm1::BuildFormDescription() {
  SetCaption("Tavrel");
  Icon = artwork::kAppIcon;
  SetColor(clBlue);
  TransparentColor = true;
  SetBounds(360, 125, 1134, 691);

  Label1.SetBounds(971, 582, 64, 13);
  Label1.SetCaption("version 1.1.1");
  Label1.FontColor = clCream;
  Image1.SetBounds(0, 0, 1115, 691);
  Image1.SetPicture(artwork::kEnterBackground);
  Panel1.SetBounds(370, 195, 675, 360);
  Panel1.SetColor(clBlack);
  // The browser overhangs its 675 by 360 panel by 2 pixels at the left and top and by 4 at the
  // right and bottom.
  WebBrowser1.SetBounds(-2, -2, 681, 366);
  WebBrowser1.LaunchersBrowser = true;
  Panel_CloseBtn.SetBounds(1050, 60, 36, 36);
  Panel_CloseBtn.SetColor(clActiveCaption);
  GraphicControl11.SetBounds(0, 0, 36, 36);
  GraphicControl11.SetSkinNormal(&artwork::kEnterCloseNormal);
  GraphicControl11.SetSkinOver(&artwork::kEnterCloseOver);
  GraphicControl11.SetSkinDown(&artwork::kEnterCloseDown);

  struct LinkButton {
    TPanel& panel;
    TGraphicControl1& button;
    int left;
    int top;
    const TBitmap& normal;
    const TBitmap& over;
    const TBitmap& down;
  };
  // Left to right, in the order of TLinkKind.
  const LinkButton links[] = {
      {Btn_YXGW_Panel, GraphicControl12, 448, 119, artwork::kEnterOfficialNormal,
       artwork::kEnterOfficialOver, artwork::kEnterOfficialDown},
      {Btn_KSCZ_Panel, GraphicControl13, 594, 119, artwork::kEnterRechargeNormal,
       artwork::kEnterRechargeOver, artwork::kEnterRechargeDown},
      {Panel2, GraphicControl14, 741, 119, artwork::kEnterServiceNormal, artwork::kEnterServiceOver,
       artwork::kEnterServiceDown},
      {Panel3, GraphicControl15, 888, 120, artwork::kEnterForumNormal, artwork::kEnterForumOver,
       artwork::kEnterForumDown},
  };
  for (const LinkButton& link : links) {
    link.panel.SetBounds(link.left, link.top, 130, 60);
    link.panel.SetColor(clBtnText);
    link.button.SetBounds(0, 0, 130, 60);
    // The entry holds references, so this takes the address of the artwork constant itself, which
    // outlives the local array.
    link.button.SetSkinNormal(&link.normal);
    link.button.SetSkinOver(&link.over);
    link.button.SetSkinDown(&link.down);
  }

  // If the build's channel has no row, the first row's address is offered; with an empty catalogue
  // the box stays empty.
  Edit1.SetBounds(120, 584, 366, 21);
  // A login page address of the build, for typing over.
  if (const TChannelRecord* row = FindChannel(kBuildChannelId)) {
    Edit1.SetText(std::string(row->LoginAddress));
  } else if (!ChannelRows().empty()) {
    Edit1.SetText(std::string(ChannelRows().front().LoginAddress));
  }
  Button1.SetBounds(492, 582, 93, 25);
  Button1.SetCaption("刷新（GO）");

  WebBrowser1.OnBeforeNavigate2 = [this](TWebBrowser* s, const std::string& url,
                                         const NavigationRequestPtr& request, bool& cancel) {
    WebBrowser1BeforeNavigate2(s, url, request, cancel);
  };
  WebBrowser1.OnNavigateComplete2 = [this](TWebBrowser* s, const std::string& url) {
    WebBrowser1NavigateComplete2(s, url);
  };
  WebBrowser1.OnDocumentComplete = [this](TWebBrowser* s, const std::string& url) {
    WebBrowser1DocumentComplete(s, url);
  };
  WebBrowser1.OnDownloadComplete = [this](TWebBrowser* s) { WebBrowser1DownloadComplete(s); };
  WebBrowser1.OnProcessEnded = [this](TWebBrowser* s) { WebBrowser1ProcessEnded(s); };
  GraphicControl11.SetOnClick([this](TControl* s) { GraphicControl11Click(s); });
  OnCloseQuery = [this](TForm* s, bool& can_close) { FormCloseQuery(s, can_close); };
  GraphicControl12.SetOnClick([this](TControl* s) { GraphicControl1Click(s); });
  GraphicControl13.SetOnClick([this](TControl* s) { GraphicControl13Click(s); });
  GraphicControl14.SetOnClick([this](TControl* s) { GraphicControl14Click(s); });
  GraphicControl15.SetOnClick([this](TControl* s) { GraphicControl15Click(s); });
  Button1.OnClick = [this](TControl* s) { Button1Click(s); };
}

// The blank page is requested first because its completion is what writes the loading banner. The
// address box and its button are hidden before the login step, which shows them again for channel
// 0. Channel 40 gets no desktop shortcut.
void TForm1::FormCreate(TForm*) {
  Application().OnMessage = [this](TMsg& msg, bool& handled) { AEMessage(msg, handled); };
  WebBrowser1.Navigate(std::string(kBlank));
  Edit1.Hide();
  Button1.Hide();
  OpenLoginPage();
  if (ChannelId != 40)
    CreateShortcuts();
}

// Handled messages go no further. Ctrl+N, a browser's shortcut for a new window, is swallowed
// whichever window it is meant for; a clear transition bit means the key is going down, and a
// negative key state means Ctrl is held. Right clicks and context menus are swallowed only inside
// the browser, so other windows keep theirs.
void TForm1::AEMessage(TMsg& Msg, bool& Handled) {
  if (Msg.message == WM_KEYDOWN && (Msg.lParam & kKeyTransitionBit) == 0 &&
      Machine().GetKeyState(VK_CONTROL) < 0 && Msg.wParam == 'N') {
    Handled = true;
  }
  switch (Msg.message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_CONTEXTMENU:
      if (Machine().IsChild(WebBrowser1.Handle(), Msg.hwnd))
        Handled = true;
      break;
    default:
      break;
  }
}

int TForm1::HitTest(int screen_x, int screen_y) {
  return LauncherHitTest(screen_x, screen_y, BoundsRect());
}

// Runs before a page loads, so the rules here can cancel the launcher's own navigation and let the
// game window load the address instead. Rules A and C pass the request on with the address, B and
// D the address alone, and C shortens it with CutGameAddress first. Setting GameHandedOff keeps
// the page scripts off the blank page that may follow and stops the login step from running again.
// An address without a matching rule loads as usual.
void TForm1::WebBrowser1BeforeNavigate2(TWebBrowser*, const std::string& URL,
                                        const NavigationRequestPtr& request, bool& Cancel) {
  const std::string& text = URL;
  switch (RuleBeforeNavigate(ChannelId, text)) {
    case TLaunchRule::A:
      WebBrowser1.Stop();
      Cancel = true;
      GameHandedOff = true;
      if (Form2)
        Form2->Show();
      Hide();
      if (Form2)
        Form2->NavigateGame(ChannelId, text, request);
      break;
    case TLaunchRule::B:
      WebBrowser1.Stop();
      WebBrowser1.Navigate(std::string(kBlank));
      Cancel = true;
      GameHandedOff = true;
      if (Form2)
        Form2->Show();
      Hide();
      if (Form2)
        Form2->NavigateGameUrl(ChannelId, text);
      break;
    case TLaunchRule::C:
      WebBrowser1.Navigate(std::string(kBlank));
      WebBrowser1.Stop();
      Cancel = true;
      GameHandedOff = true;
      Hide();
      if (Form2)
        Form2->Show();
      if (Form2)
        Form2->NavigateGame(ChannelId, CutGameAddress(text), request);
      break;
    case TLaunchRule::D:
      Cancel = true;
      GameHandedOff = true;
      WebBrowser1.Navigate(std::string(kBlank));
      WebBrowser1.Stop();
      Hide();
      if (Form2)
        Form2->Show();
      if (Form2)
        Form2->NavigateGameUrl(ChannelId, text);
      break;
    default:
      break;
  }
}

void TForm1::WebBrowser1NavigateComplete2(TWebBrowser*, const std::string& URL) {
  const std::string& text = URL;
  // The first blank page is used up by the banner and never reaches the rules; later blank pages
  // do.
  if (LoadingBannerPending && text == kBlank) {
    WriteLoadingBanner();
    LoadingBannerPending = false;
    return;
  }
  // The navigation has already happened here, so there is nothing to cancel: rule E stops the
  // page, while rule F replaces it with the blank one and passes on the shortened address.
  switch (RuleNavigateComplete(ChannelId, text)) {
    case TLaunchRule::E:
      WebBrowser1.Stop();
      Hide();
      if (Form2)
        Form2->Show();
      if (Form2)
        Form2->NavigateGameUrl(ChannelId, text);
      break;
    case TLaunchRule::F:
      WebBrowser1.Navigate(std::string(kBlank));
      WebBrowser1.Stop();
      Hide();
      if (Form2)
        Form2->Show();
      if (Form2)
        Form2->NavigateGameUrl(ChannelId, CutGameAddress(text));
      break;
    default:
      break;
  }
}

void TForm1::WriteLoadingBanner() {
  for (std::string_view script : kBannerScripts)
    ExecScript(std::string(script));
}

void TForm1::WebBrowser1DocumentComplete(TWebBrowser*, const std::string&) {
  if (GameHandedOff)
    return;
  // While the browser is still busy this completion is not the last, so the styling is left to a
  // later one.
  if (WebBrowser1.Busy())
    return;
  ExecScript(std::string(kBackgroundScript));
  WebBrowser1.Evaluate(kRootLookupScript, [this](const std::optional<std::string>& result) {
    // A failed read leaves the browser where it is.
    if (!result)
      return;
    // One pixel further left than designed: from -3 a width of 681 ends at 678, so the browser
    // overhangs its 675-wide panel by 3 pixels on both sides.
    WebBrowser1.SetLeft(-3);
  });
}

void TForm1::WebBrowser1DownloadComplete(TWebBrowser*) {
  // Only channel 10 has its page's overflow hidden, and only once the browser has finished
  // loading.
  if (ChannelId != 10 || WebBrowser1.Busy())
    return;
  WebBrowser1.ExecScript(HideRootOverflowScript());
}

// The login page's process ended and the browser says so: the login step runs again, in a new
// process. A page that ends its process again within a minute of that stays ended, so a page that
// brings down every process it runs in is not started again and again.
void TForm1::WebBrowser1ProcessEnded(TWebBrowser*) {
  if (GameHandedOff)
    return;
  const std::uint32_t now = Machine().GetTickCount();
  // The unsigned difference stays right when the tick count wraps: a restart at 4294967000 and an
  // end at 500 are 796 ms apart. An end that is ignored does not move the stamp, so the minute
  // runs from the last restart.
  if (login_restarted_ && now - *login_restarted_ < kLoginRestartQuietMs)
    return;
  login_restarted_ = now;
  OpenLoginPage();
}

void TForm1::GraphicControl11Click(TControl*) {
  WebBrowser1.Stop();
  Close();
  Application().Destroying();
}

// A close request from the desktop is the close button. Once the game has been handed off the
// launcher is hidden for good and the game window alone ends the program.
void TForm1::FormCloseQuery(TForm*, bool& CanClose) {
  // The request is refused in either case; before the hand-off, the close button's handler ends
  // the program itself.
  CanClose = false;
  if (!GameHandedOff)
    GraphicControl11Click(&GraphicControl11);
}

// Reachable only on channel 0, where the login step shows the box and button. The typed address
// goes through the same navigation rules as a login page.
void TForm1::Button1Click(TControl*) {
  WebBrowser1.Navigate(Edit1.Text());
}

// Connected to GraphicControl12, the first link button, despite the number in its name.
void TForm1::GraphicControl1Click(TControl*) {
  OpenChannelLink(lkOfficialSite);
}
void TForm1::GraphicControl13Click(TControl*) {
  OpenChannelLink(lkRecharge);
}
void TForm1::GraphicControl14Click(TControl*) {
  OpenChannelLink(lkService);
}
void TForm1::GraphicControl15Click(TControl*) {
  OpenChannelLink(lkForum);
}

void TForm1::ExecScript(const std::string& script) {
  WebBrowser1.ExecScript(script);
}

// Called at start-up and again after the page's process has ended. Channel 0 has no login page of
// its own and gets the address box instead; any other channel without a catalogue row navigates
// nowhere. The machine identifier is appended with no separator, so the row's address must end
// exactly where it belongs.
void TForm1::OpenLoginPage() {
  if (ChannelId == 0) {
    WebBrowser1.Navigate(std::string(kBlank));
    Edit1.Show();
    Button1.Show();
    return;
  }
  const TChannelRecord* row = FindChannel(ChannelId);
  if (!row)
    return;
  std::string address(row->LoginAddress);
  if (row->AppendMachineId)
    address += GetMachineId();
  WebBrowser1.Navigate(address);
  if (!row->CaptionOverride.empty())
    SetCaption(std::string(row->CaptionOverride));
}

// A channel without a row ignores the click. The script method runs inside the page now loaded,
// the shell method leaves the launcher's page alone, and the launcher method replaces that page
// and so passes through the navigation rules.
void TForm1::OpenChannelLink(TLinkKind kind) {
  const TChannelRecord* row = FindChannel(ChannelId);
  if (!row)
    return;
  const TLinkTarget& target = row->Links[static_cast<std::size_t>(kind)];
  switch (target.Method) {
    case omScript:
      ExecScript(LinkOpenScript(target.Address));
      break;
    case omShell:
      Machine().ShellExecute(Handle(), "Open", std::string(target.Address));
      break;
    case omLauncher:
      WebBrowser1.Navigate(std::string(target.Address));
      break;
  }
}

// The enumeration fills the buffer with a count followed by adapter numbers: 2, 0, 3 means two
// adapters, of which number 0 is used. The buffer starts zeroed and the call's result is ignored,
// so if nothing is written the count stays 0 and the ten zeros are returned. If the chosen adapter
// cannot be read, the result is empty instead.
std::string TForm1::GetMachineId() {
  std::array<std::uint8_t, kLanaEnumSize> lana_enum{};
  TNcb ncb;
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = lana_enum.data();
  ncb.ncb_length = static_cast<std::uint16_t>(lana_enum.size());
  (void)Machine().Netbios(ncb);
  std::string text = "0000000000";
  if (lana_enum[0] > 0)
    text = GetOneMac(lana_enum[1]);
  return text;
}

// NetBIOS wants an adapter reset before other commands use it, so the reset comes first. The call
// name "*" asks for the local adapter's status, whose first six bytes are the hardware address.
std::string TForm1::GetOneMac(std::uint8_t lana) {
  TNcb reset;
  reset.ncb_command = NCBRESET;
  reset.ncb_lana_num = lana;
  (void)Machine().Netbios(reset);

  std::array<std::uint8_t, kAdapterStatusSize> status{};
  TNcb query;
  query.ncb_command = NCBASTAT;
  query.ncb_lana_num = lana;
  query.ncb_callname[0] = '*';
  query.ncb_buffer = status.data();
  query.ncb_length = static_cast<std::uint16_t>(status.size());
  if (Machine().Netbios(query) != NRC_GOODRET)
    return {};
  return FormatAdapterAddress(status.data());
}

// Does nothing when the program already lies in the desktop folder, where a shortcut would sit
// beside its own target. Channel 116 uses a fixed name instead of the file's. A program path
// without a separator counts as an empty directory.
void TForm1::CreateShortcuts() {
  const std::string program = Machine().ProgramPath();
  const char separator = Machine().PathSeparator();
  const std::size_t slash = program.rfind(separator);
  std::string name = ShortcutNameFromPath(program, separator);
  if (ChannelId == 116)
    name = "Tavrel";
  const std::string directory =
      slash == std::string::npos ? std::string{} : program.substr(0, slash);
  const std::optional<std::string> desktop =
      Machine().SpecialFolderPath(TSpecialFolder::DesktopDirectory);
  // Byte-exact comparison: a folder that differs only in letter case is another folder.
  if (!desktop || directory == *desktop)
    return;
  CreateShortcutFile(program, *desktop, name);
}

// The folder goes only into the shortcut's description; the file itself is placed in the Desktop
// special folder. A file already at that path is kept, so a shortcut the user has changed survives
// the next start. False means only that there is no desktop directory.
bool TForm1::CreateShortcutFile(const std::string& target, const std::string& folder,
                                const std::string& name) {
  const std::optional<std::string> desktop =
      Machine().SpecialFolderPath(TSpecialFolder::DesktopDirectory);
  if (!desktop)
    return false;
  const std::optional<std::string> link_folder =
      Machine().SpecialFolderPath(TSpecialFolder::Desktop);
  if (!link_folder)
    return true;
  const std::string path =
      *link_folder + Machine().PathSeparator() + name + Machine().ShortcutExtension();
  if (!Machine().FileExists(path)) {
    (void)Machine().SaveShortcut(TShortcut{.Name = name,
                                           .Target = target,
                                           .Description = folder,
                                           .IconName = std::string{kInstalledIconName},
                                           .IconPicture = artwork::kAppIcon.Resource},
                                 path);
  }
  return true;
}

}  // namespace tavrel
