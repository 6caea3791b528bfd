#include "core/GameForm.h"

#include <algorithm>
#include <utility>

#include "core/Artwork.h"
#include "core/HitTest.h"
#include "core/PageText.h"

namespace tavrel {

TForm2* Form2 = nullptr;

namespace {

constexpr std::string_view kBlank = kBlankPage;

// Clips the document's overflow on its root element. Throws where the document does not answer.
const std::string kClipOverflowScript =
    WithRootElement("if(e!=null){e.style.overflow='hidden';}return 'ok';");

// Clears the body's border and answers the document's title.
constexpr const char* kFrameAndTitleScript =
    "(function(){var d=document;var b=d.body;"
    "if(b){var s=b.style;if(s){s.border='none';s.borderWidth='';}}"
    "return String(d.title);})()";

constexpr std::uint32_t kTitleBarRefreshInterval = 100;

// Screen position of a control's top-left corner.
std::pair<int, int> ClientOrigin(const TControl& control) {
  int x = 0;
  int y = 0;
  for (const TControl* c = &control; c; c = c->Parent()) {
    x += c->Left();
    y += c->Top();
  }
  return {x, y};
}

}  // namespace

int ScaledExtent(int extent, float scale) {
  const float product = static_cast<float>(extent) * scale;
  return static_cast<int>(product);
}

TForm2::TForm2(TApplication& application) : TForm(application, "Form2") {
  BuildFormDescription();
  Realize();
  LastTitleBarRefresh = 0;
  GameStarted = false;
  FormCreate(this);
}

void TForm2::BuildFormDescription() {
  SetCaption("Tavrel");
  Icon = artwork::kAppIcon;
  SetColor(clBlack);
  AppWindow = true;
  MinWidth = 800;
  MinHeight = 600;
  Position = TPosition::poScreenCenter;
  SetPadding({2, 2, 2, 2});
  SetBounds(0, 0, 1000, 620);

  Panel1.SetHeight(30);
  Panel1.SetColor(clMaroon);
  Panel1.SetPadding({0, 0, 5, 0});
  Panel1.SetAlign(TAlign::alTop);
  Image3.SetPicture(artwork::kGameTitleBar);
  Image3.Stretch = true;
  Image3.SetAlign(TAlign::alClient);
  Panel3.SetBounds(0, 0, 124, 30);
  Panel3.SetColor(clMaroon);
  Panel3.SetAlign(TAlign::alRight);
  Panel4.SetBounds(0, 0, 350, 30);
  Panel4.SetColor(clMaroon);
  Image1.SetBounds(0, 0, 146, 30);
  Image1.SetPicture(artwork::kGameLogo);
  Label1.SetBounds(152, 8, 180, 14);
  Label1.SetCaption("   ");
  Label1.FontColor = clInfoBk;
  Panel2.SetColor(clInfoText);
  Panel2.SetAlign(TAlign::alClient);
  WebBrowser1.SetBounds(0, 0, 996, 586);
  Label2.SetCaption("提示");
  Label2.Hide();
  Label3.SetCaption("游戏正在运行中，您确定要退出游戏？");
  Label3.Hide();

  struct TitleButton {
    TGraphicControl1& button;
    int left;
    const TBitmap& normal;
    const TBitmap& over;
    const TBitmap& down;
  };
  const TitleButton buttons[] = {
      {GraphicControl14, 0, artwork::kGameMenuNormal, artwork::kGameMenuOver,
       artwork::kGameMenuDown},
      {GraphicControl13, 31, artwork::kGameMinimizeNormal, artwork::kGameMinimizeOver,
       artwork::kGameMinimizeDown},
      {GraphicControl12, 62, artwork::kGameMaximizeNormal, artwork::kGameMaximizeOver,
       artwork::kGameMaximizeDown},
      {GraphicControl15, 62, artwork::kGameRestoreNormal, artwork::kGameRestoreOver,
       artwork::kGameRestoreDown},
      {GraphicControl11, 93, artwork::kGameExitNormal, artwork::kGameExitOver,
       artwork::kGameExitDown},
  };
  for (const TitleButton& b : buttons) {
    b.button.SetBounds(b.left, 0, 30, 30);
    b.button.SetSkinNormal(&b.normal);
    b.button.SetSkinOver(&b.over);
    b.button.SetSkinDown(&b.down);
  }

  for (TMenuItem* item : {&N1, &N2, &N3, &N4, &N5})
    PopupMenu1.Add(*item);
  for (TMenuItem* item : {&N6, &N7})
    PopupMenu2.Add(*item);
  TrayIcon1.Icon = artwork::kGameTrayIcon;
  TrayIcon1.PopupMenu = &PopupMenu2;

  OnResize = [this](TForm* s) { FormResize(s); };
  OnCloseQuery = [this](TForm* s, bool& can_close) { FormCloseQuery(s, can_close); };
  Panel1.OnEnter = [this](TControl* s) { Panel1Enter(s); };
  Panel1.OnMouseDown = [this](TControl* s, TMouseButton b, int x, int y) {
    Panel1MouseDown(s, b, x, y);
  };
  Image3.OnMouseDown = [this](TControl* s, TMouseButton b, int x, int y) {
    Image3MouseDown(s, b, x, y);
  };
  Panel1.OnDblClick = [this](TControl* s) { Panel1DblClick(s); };
  Image3.OnDblClick = [this](TControl* s) { Image3DblClick(s); };
  Panel1.OnPaint = [this](TControl* s) { TitleBarWndProc(s); };
  GraphicControl11.SetOnClick([this](TControl* s) { GraphicControl11Click(s); });
  GraphicControl12.SetOnClick([this](TControl* s) { GraphicControl12Click(s); });
  GraphicControl13.SetOnClick([this](TControl* s) { GraphicControl13Click(s); });
  GraphicControl14.SetOnClick([this](TControl* s) { GraphicControl14Click(s); });
  GraphicControl15.SetOnClick([this](TControl* s) { GraphicControl15Click(s); });
  N1.OnClick = [this](TMenuItem* s) { N1Click(s); };
  N2.OnClick = [this](TMenuItem* s) { N2Click(s); };
  N3.OnClick = [this](TMenuItem* s) { N3Click(s); };
  N4.OnClick = [this](TMenuItem* s) { N4Click(s); };
  N5.OnClick = [this](TMenuItem* s) { N5Click(s); };
  N6.OnClick = [this](TMenuItem* s) { N6Click(s); };
  N7.OnClick = [this](TMenuItem* s) { N7Click(s); };
  TrayIcon1.OnClick = [this](TTrayIcon* s) { TrayIcon1Click(s); };
  WebBrowser1.OnDocumentComplete = [this](TWebBrowser* s, const std::string& url) {
    WebBrowser1DocumentComplete(s, url);
  };
  WebBrowser1.OnDownloadComplete = [this](TWebBrowser* s) { WebBrowser1DownloadComplete(s); };
}

void TForm2::CreateComponentPeers(Toolkit& toolkit) {
  PopupMenu1.CreatePeers(toolkit);
  PopupMenu2.CreatePeers(toolkit);
  TrayIcon1.CreatePeers(toolkit);
}

void TForm2::FormCreate(TForm*) {
  IsMaximized = false;
  const TRect work = Machine().WorkArea();
  WorkAreaWidth = work.Width;
  WorkAreaHeight = work.Height;
  RestoreScale = 0.8f;
  SetWidth(ScaledExtent(WorkAreaWidth, RestoreScale));
  SetHeight(ScaledExtent(WorkAreaHeight, RestoreScale));
  first_size_ = BoundsRect();
  sized_for_ = Machine().ScreenRect();
  GraphicControl15.Hide();
  WebBrowser1.Hide();
  WebBrowser1.Navigate(std::string(kBlank));
}

// --- Entry operations ---------------------------------------------------------------------------

void TForm2::InstallMessageFilter() {
  Application().OnMessage = [this](TMsg& msg, bool& handled) { AEMessage(msg, handled); };
}

void TForm2::LoadGame(const std::string& address, const NavigationRequestPtr& request) {
  // The address comes from a remote page: only a web page reaches the game view.
  if (!IsWebAddress(address)) {
    WebBrowser1.Navigate(std::string(kBlank));
  } else if (request) {
    WebBrowser1.Navigate(address, request);
  } else {
    WebBrowser1.Navigate(address);
  }
}

void TForm2::NavigateGame(std::int32_t channel, const std::string& URL,
                          const NavigationRequestPtr& request) {
  InstallMessageFilter();
  Channel = channel;
  GameStarted = true;
  LoadGame(URL, request);
  ApplyOptions(URL);
  if (Channel == 974) {
    SetChannel974Captions();
  } else if (Channel == 887 || Channel == 896) {
    PopupMenu1.SetVisible(N3, false);
  }
}

void TForm2::NavigateGameUrl(std::int32_t channel, const std::string& address) {
  InstallMessageFilter();
  Channel = channel;
  LoadGame(address, nullptr);
  GameStarted = true;
  ApplyOptions(address);
  if (Channel == 974) {
    SetChannel974Captions();
  } else {
    PopupMenu1.SetVisible(N3, false);
  }
}

void TForm2::ApplyOptions(const std::string& address) {
  if (Channel == 6) {
    Label1.Hide();
    SetWindowMode(1);
    return;
  }
  if (Contains(address, kWindowSizeMaxOption))
    SetWindowMode(1);
  if (Contains(address, kTitleModeHideOption))
    Label1.Hide();
}

void TForm2::SetChannel974Captions() {
  PopupMenu1.SetCaption(N1, "刷新");
  PopupMenu1.SetCaption(N2, "隱藏/顯示");
  PopupMenu1.SetCaption(N3, "清理快取");
  PopupMenu2.SetCaption(N6, "退出");
  PopupMenu2.SetCaption(N7, "打開");
}

// --- Frame --------------------------------------------------------------------------------------

void TForm2::SetWindowMode(std::int32_t mode) {
  const bool fill = mode == 1 || (mode == 2 && !IsMaximized);
  const bool restore = mode == 0 || (mode == 2 && IsMaximized);
  first_placement_ = false;
  // The window stays on the monitor that holds it: with several, the primary one's work area
  // would send it to another monitor, or leave part of it off every screen.
  TRect monitor{};
  if (fill || restore) {
    const TMonitorArea holding = Machine().MonitorOf(Handle());
    monitor = holding.Area;
    WorkAreaWidth = holding.WorkArea.Width;
    WorkAreaHeight = holding.WorkArea.Height;
  }
  if (fill) {
    IsMaximized = true;
    // The monitor's origin, not the work area's own corner.
    SetBounds(monitor.Left, monitor.Top, WorkAreaWidth, WorkAreaHeight);
  } else if (restore) {
    IsMaximized = false;
    SetBounds(Left(), Top(), ScaledExtent(WorkAreaWidth, RestoreScale),
              ScaledExtent(WorkAreaHeight, RestoreScale));
    // The minimum size may have raised what was asked for.
    const int left = static_cast<int>(static_cast<float>(WorkAreaWidth - Width()) * 0.5f);
    const int top = static_cast<int>(static_cast<float>(WorkAreaHeight - Height()) * 0.5f);
    SetBounds(monitor.Left + left, monitor.Top + top, Width(), Height());
  }
  GraphicControl12.SetVisible(!IsMaximized);
  GraphicControl15.SetVisible(IsMaximized);
  WebBrowser1.SetHeight(Panel2.Height() + 6);
  WebBrowser1.SetWidth(Panel2.Width() + 6);
}

// A compositor may place a filled window where it likes; the part past its monitor's work area,
// with the title bar's buttons, would be out of the player's reach, so the window keeps to what
// shows there.
void TForm2::PlacedByDesktop() {
  if (first_placement_ && !IsMaximized) {
    if (Width() == first_size_.Width && Height() == first_size_.Height) {
      SizeForPlacedMonitor();
      return;
    }
    first_placement_ = false;
  }
  if (!IsMaximized)
    return;
  const TRect work = Machine().MonitorOf(Handle()).WorkArea;
  const int width = std::min(Width(), work.Left + work.Width - Left());
  const int height = std::min(Height(), work.Top + work.Height - Top());
  if (width < Width() || height < Height())
    SetBounds(Left(), Top(), width, height);
}

// The first size comes from the primary monitor's work area, but a desktop may show the window
// on another (Weston puts it where the pointer is): one smaller than the primary would leave part
// of the window, with its title bar's buttons, off the screen. The window takes its size from the
// monitor that holds it, centred in that monitor's work area, as it would have on its own.
void TForm2::SizeForPlacedMonitor() {
  const TMonitorArea holding = Machine().MonitorOf(Handle());
  if (holding.Area == sized_for_)
    return;
  sized_for_ = holding.Area;
  const TRect work = holding.WorkArea;
  WorkAreaWidth = work.Width;
  WorkAreaHeight = work.Height;
  SetBounds(Left(), Top(), ScaledExtent(WorkAreaWidth, RestoreScale),
            ScaledExtent(WorkAreaHeight, RestoreScale));
  // The minimum size may have raised what was asked for.
  SetBounds(work.Left + (WorkAreaWidth - Width()) / 2, work.Top + (WorkAreaHeight - Height()) / 2,
            Width(), Height());
  first_size_ = BoundsRect();
}

void TForm2::PlaceBrowser() {
  WebBrowser1.SetTop(-3);
  WebBrowser1.SetLeft(-3);
  WebBrowser1.SetHeight(Panel2.Height() + 6);
  WebBrowser1.SetWidth(Panel2.Width() + 6);
}

void TForm2::FormResize(TForm*) {
  Refresh();
  PlaceBrowser();
}

// Hiding a running game's window on a close request would leave the player with no window and
// no tray icon while the game runs on: the request asks whether to end the game instead.
void TForm2::FormCloseQuery(TForm*, bool& CanClose) {
  if (!GameStarted)
    return;
  CanClose = false;
  // The desktop may repeat its request while the question is open.
  if (asking_to_exit_)
    return;
  asking_to_exit_ = true;
  const int answer = Application().MessageBox(Label3.Caption(), Label2.Caption(),
                                              MB_YESNO | MB_ICONQUESTION, Handle());
  asking_to_exit_ = false;
  if (answer == IDYES)
    ExitGame();
}

void TForm2::Panel1Enter(TControl*) {
  PlaceBrowser();
}

void TForm2::Panel1MouseDown(TControl*, TMouseButton button, int, int) {
  first_placement_ = false;
  if (!IsMaximized && button == TMouseButton::mbLeft)
    BeginSystemMove();
}

void TForm2::Image3MouseDown(TControl*, TMouseButton button, int, int) {
  first_placement_ = false;
  if (!IsMaximized && button == TMouseButton::mbLeft)
    BeginSystemMove();
}

void TForm2::Panel1DblClick(TControl*) {
  SetWindowMode(2);
}
void TForm2::Image3DblClick(TControl*) {
  SetWindowMode(2);
}

int TForm2::HitTest(int screen_x, int screen_y) {
  return GameWindowHitTest(screen_x, screen_y, BoundsRect(), IsMaximized);
}

void TForm2::TitleBarWndProc(TControl*) {
  const std::uint32_t now = Machine().GetTickCount();
  // Unsigned subtraction keeps the interval right across the counter's wrap.
  if (now - LastTitleBarRefresh >= kTitleBarRefreshInterval) {
    LastTitleBarRefresh = now;
    Panel1.Refresh();
  }
}

void TForm2::GraphicControl11Click(TControl*) {
  ExitGame();
}
void TForm2::GraphicControl12Click(TControl*) {
  SetWindowMode(1);
}
void TForm2::GraphicControl13Click(TControl*) {
  Minimize();
}
void TForm2::GraphicControl15Click(TControl*) {
  SetWindowMode(0);
}

void TForm2::GraphicControl14Click(TControl*) {
  const auto [x, y] = ClientOrigin(GraphicControl13);
  PopupMenu1.Popup(x - 150, y + 20);
}

// --- Keys, menus, tray --------------------------------------------------------------------------

void TForm2::AEMessage(TMsg& Msg, bool& Handled) {
  if (Msg.message == WM_KEYDOWN) {
    if ((Msg.lParam & kKeyTransitionBit) == 0 && Msg.wParam == 'N' &&
        Machine().GetKeyState(VK_CONTROL) < 0) {
      Handled = true;
      return;
    }
    // The toolkit delivers keys to the browser's page itself, so nothing is claimed here.
    Handled = false;
    switch (static_cast<int>(Msg.wParam)) {
      case VK_RETURN:
      case VK_ESCAPE:
        break;
      case VK_F5:
        RefreshGame();
        Handled = true;
        break;
      case VK_F9:
        if (GameStarted) {
          if (Visible()) {
            HideToTray();
          } else {
            ShowFromTray();
          }
          Handled = true;
        }
        break;
      default:
        break;
    }
  }
  switch (Msg.message) {
    case WM_CONTEXTMENU:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      if (Machine().IsChild(WebBrowser1.Handle(), Msg.hwnd))
        Handled = true;
      break;
    default:
      break;
  }
}

void TForm2::RefreshGame() {
  // A refresh asked for while the cache is being cleaned loads once the cleaning is over, so the
  // page and what it loads come from the server again.
  if (cleaning_) {
    refresh_after_cleaning_ = true;
    return;
  }
  const std::string location = WebBrowser1.LocationURL();
  if (location.empty() || Contains(location, kBlank))
    return;
  WebBrowser1.Navigate(location);
}

void TForm2::ExitGame() {
  WebBrowser1.Stop();
  Close();
  Application().Destroying();
  Application().Exit(0);
}

void TForm2::N1Click(TMenuItem*) {
  RefreshGame();
}

void TForm2::N2Click(TMenuItem*) {
  HideToTray();
}

// Without a notification area to come back from, a hidden window would strand the player: the
// window is minimised instead and the icon stays hidden.
void TForm2::HideToTray() {
  if (!TrayIcon1.Available()) {
    Minimize();
    return;
  }
  TrayIcon1.SetVisible(true);
  Hide();
}

void TForm2::ShowFromTray() {
  Show();
  TrayIcon1.SetVisible(false);
}

void TForm2::N3Click(TMenuItem*) {
  DeleteIECache();
}
void TForm2::N4Click(TMenuItem*) {
  SetWindowMode(0);
}
void TForm2::N5Click(TMenuItem*) {
  ExitGame();
}
void TForm2::N6Click(TMenuItem*) {
  ExitGame();
}

void TForm2::N7Click(TMenuItem*) {
  ShowFromTray();
}

void TForm2::TrayIcon1Click(TTrayIcon*) {
  ShowFromTray();
}

// The removal runs in the engine's own time. Until it is over the cursor says so, and a second
// request joins the one that runs rather than starting another over it.
void TForm2::DeleteIECache(std::function<void(bool removed)> done) {
  if (done)
    cleaning_done_.push_back(std::move(done));
  if (cleaning_)
    return;
  cleaning_ = true;
  Application().SetWaitCursor(true);
  Machine().DeleteBrowserCache([this](bool removed) { CleaningDone(removed); });
}

void TForm2::CleaningDone(bool removed) {
  cleaning_ = false;
  Application().SetWaitCursor(false);
  for (auto& done : std::exchange(cleaning_done_, {}))
    done(removed);
  if (std::exchange(refresh_after_cleaning_, false))
    RefreshGame();
}

// --- Document fitting ---------------------------------------------------------------------------

void TForm2::WebBrowser1DocumentComplete(TWebBrowser*, const std::string&) {
  if (!GameStarted)
    return;
  WebBrowser1.Show();
  if (WebBrowser1.Busy()) {
    FitDocument();
    return;
  }
  WebBrowser1.Evaluate(kClipOverflowScript, [this](const std::optional<std::string>& result) {
    // A document that does not answer ends the fitting here.
    if (result)
      FitDocument();
  });
}

void TForm2::FitDocument() {
  WebBrowser1.SetFocus();
  WebBrowser1.Evaluate(kFrameAndTitleScript, [this](std::optional<std::string> title) {
    if (title)
      Label1.SetCaption(*title);
  });
}

void TForm2::WebBrowser1DownloadComplete(TWebBrowser*) {
  if (GameStarted)
    PlaceBrowser();
}

}  // namespace tavrel
