// The game window: a self-drawn frame around the game page, its entry operations, menus, tray
// icon, hot keys and the fitting of each game document.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/MyImage.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/WebAddress.h"

namespace tavrel {

inline constexpr std::string_view kWindowSizeMaxOption = "windowsize=max";
inline constexpr std::string_view kTitleModeHideOption = "titlemode=hide";

// The restored size for a work-area extent: the product in single precision, truncated.
[[nodiscard]] int ScaledExtent(int extent, float scale);

class TForm2 : public TForm {
 public:
  explicit TForm2(TApplication& application);

  // Controls, in parent order.
  TPanel Panel1{this, "Panel1"};
  TImage Image3{&Panel1, "Image3"};
  TPanel Panel3{&Panel1, "Panel3"};
  TGraphicControl1 GraphicControl14{&Panel3, "GraphicControl14"};
  TGraphicControl1 GraphicControl13{&Panel3, "GraphicControl13"};
  TGraphicControl1 GraphicControl12{&Panel3, "GraphicControl12"};
  TGraphicControl1 GraphicControl15{&Panel3, "GraphicControl15"};
  TGraphicControl1 GraphicControl11{&Panel3, "GraphicControl11"};
  TPanel Panel4{&Panel1, "Panel4"};
  TImage Image1{&Panel4, "Image1"};
  TLabel Label1{&Panel4, "Label1"};
  TPanel Panel2{this, "Panel2"};
  TWebBrowser WebBrowser1{&Panel2, "WebBrowser1"};
  TLabel Label2{this, "Label2"};
  TLabel Label3{this, "Label3"};

  TPopupMenu PopupMenu1{"PopupMenu1"};
  TMenuItem N1{"N1", "刷新", "F5"};
  TMenuItem N2{"N2", "隐藏/显示", "F9"};
  TMenuItem N3{"N3", "清理缓存"};
  TMenuItem N4{"N4", "重置窗口", "", false};
  TMenuItem N5{"N5", "退出", "", false};
  TPopupMenu PopupMenu2{"PopupMenu2"};
  TMenuItem N6{"N6", "退出"};
  TMenuItem N7{"N7", "打开"};
  TTrayIcon TrayIcon1;

  // Own fields.
  std::uint32_t LastTitleBarRefresh = 0;
  bool IsMaximized = false;
  bool GameStarted = false;
  std::int32_t WorkAreaWidth = 0;
  std::int32_t WorkAreaHeight = 0;
  float RestoreScale = 0.8f;
  std::int32_t Channel = 0;

  // Entry operations, called by the launcher at the hand-off.
  void NavigateGame(std::int32_t channel, const std::string& URL,
                    const NavigationRequestPtr& request);
  void NavigateGameUrl(std::int32_t channel, const std::string& address);

  void SetWindowMode(std::int32_t mode);
  void PlaceBrowser();
  void TitleBarWndProc(TControl* sender);
  void PlacedByDesktop() override;
  [[nodiscard]] int HitTest(int screen_x, int screen_y) override;

  void FormCreate(TForm* sender);
  void FormResize(TForm* sender);
  void FormCloseQuery(TForm* sender, bool& CanClose);
  void Panel1Enter(TControl* sender);
  void Panel1MouseDown(TControl* sender, TMouseButton button, int x, int y);
  void Image3MouseDown(TControl* sender, TMouseButton button, int x, int y);
  void Panel1DblClick(TControl* sender);
  void Image3DblClick(TControl* sender);
  void GraphicControl11Click(TControl* sender);
  void GraphicControl12Click(TControl* sender);
  void GraphicControl13Click(TControl* sender);
  void GraphicControl14Click(TControl* sender);
  void GraphicControl15Click(TControl* sender);

  void AEMessage(TMsg& Msg, bool& Handled);
  void RefreshGame();
  void ExitGame();
  void N1Click(TMenuItem* sender);
  void N2Click(TMenuItem* sender);
  void N3Click(TMenuItem* sender);
  void N4Click(TMenuItem* sender);
  void N5Click(TMenuItem* sender);
  void N6Click(TMenuItem* sender);
  void N7Click(TMenuItem* sender);
  void TrayIcon1Click(TTrayIcon* sender);
  // done, when given, runs once the removal is over, with whether all of it went.
  void DeleteIECache(std::function<void(bool removed)> done = {});

  void WebBrowser1DocumentComplete(TWebBrowser* sender, const std::string& URL);
  void WebBrowser1DownloadComplete(TWebBrowser* sender);

 protected:
  void CreateComponentPeers(Toolkit& toolkit) override;

 private:
  void BuildFormDescription();
  void InstallMessageFilter();
  void LoadGame(const std::string& address, const NavigationRequestPtr& request);
  void ApplyOptions(const std::string& address);
  void SetChannel974Captions();
  void HideToTray();
  void ShowFromTray();
  bool asking_to_exit_ = false;
  void CleaningDone(bool removed);
  bool cleaning_ = false;
  bool refresh_after_cleaning_ = false;
  std::vector<std::function<void(bool removed)>> cleaning_done_;
  void FitDocument();
  void SizeForPlacedMonitor();
  // Until the player takes the window (a press on its title bar, a size of the player's own, a
  // fill or restore), the window's first size follows the monitor the desktop places it on: the
  // size it was given then, and the monitor whose work area gave it.
  bool first_placement_ = true;
  TRect first_size_;
  TRect sized_for_;
  [[nodiscard]] Services& Machine() const { return Application().GetServices(); }
};

extern TForm2* Form2;

}  // namespace tavrel
