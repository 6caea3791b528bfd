// The launcher window: the shaped login window with its browser, close and link buttons, the
// login step, the machine identifier, the hand-off to the game window and the desktop shortcut.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Channels.h"
#include "core/MyImage.h"
#include "platform/Application.h"
#include "platform/Controls.h"

namespace tavrel {

// Process-wide state, set by the launcher's constructor before FormCreate runs.
extern std::int32_t ChannelId;
extern bool LoadingBannerPending;
extern bool GameHandedOff;

// The three scripts that turn the first blank page into a loading banner.
inline constexpr std::string_view kBannerScripts[] = {
    "document.write('<p align=\"center\"><font color=\"#cccccc\">loading\u2026\u2026</font></p>')",
    "document.body.style.backgroundColor='#0e0905';",
    "document.body.scroll='no';",
};
inline constexpr std::string_view kBackgroundScript =
    "document.body.style.backgroundColor='#0e0905';";

// The script that opens a link in a new browser window; the address goes in unescaped.
[[nodiscard]] std::string LinkOpenScript(std::string_view address);

// The shortcut's name for a program path: the file name, at most 200 bytes, without a
// three-letter extension.
[[nodiscard]] std::string ShortcutNameFromPath(std::string_view program_path, char separator = '/');

// The name the installed program's icon has in the desktop's icon theme.
inline constexpr std::string_view kInstalledIconName = "tavrel";

// The pictures the launcher shows as it opens: its icon, background and buttons at rest, which a
// backend may decode while it starts up.
[[nodiscard]] std::vector<std::string> LauncherPictures();

// Six address bytes as twelve upper-case hexadecimal digits.
[[nodiscard]] std::string FormatAdapterAddress(const std::uint8_t* address);

class TForm1 : public TForm {
 public:
  explicit TForm1(TApplication& application);
  TForm1(TApplication& application, std::int32_t channel);

  // Controls, in the order of the form description.
  TLabel Label1{this, "Label1"};
  TImage Image1{this, "Image1"};
  TPanel Panel1{this, "Panel1"};
  TWebBrowser WebBrowser1{&Panel1, "WebBrowser1"};
  TPanel Panel_CloseBtn{this, "Panel_CloseBtn"};
  TGraphicControl1 GraphicControl11{&Panel_CloseBtn, "GraphicControl11"};
  TPanel Btn_YXGW_Panel{this, "Btn_YXGW_Panel"};
  TGraphicControl1 GraphicControl12{&Btn_YXGW_Panel, "GraphicControl12"};
  TPanel Btn_KSCZ_Panel{this, "Btn_KSCZ_Panel"};
  TGraphicControl1 GraphicControl13{&Btn_KSCZ_Panel, "GraphicControl13"};
  TPanel Panel2{this, "Panel2"};
  TGraphicControl1 GraphicControl14{&Panel2, "GraphicControl14"};
  TPanel Panel3{this, "Panel3"};
  TGraphicControl1 GraphicControl15{&Panel3, "GraphicControl15"};
  TEdit Edit1{this, "Edit1"};
  TButton Button1{this, "Button1"};

  void FormCreate(TForm* sender);
  void AEMessage(TMsg& Msg, bool& Handled);
  [[nodiscard]] int HitTest(int screen_x, int screen_y) override;

  void WebBrowser1BeforeNavigate2(TWebBrowser* sender, const std::string& URL,
                                  const NavigationRequestPtr& request, bool& Cancel);
  void WebBrowser1NavigateComplete2(TWebBrowser* sender, const std::string& URL);
  void WebBrowser1DocumentComplete(TWebBrowser* sender, const std::string& URL);
  void WebBrowser1DownloadComplete(TWebBrowser* sender);
  void WebBrowser1ProcessEnded(TWebBrowser* sender);

  void GraphicControl11Click(TControl* sender);
  void FormCloseQuery(TForm* sender, bool& CanClose);
  void Button1Click(TControl* sender);
  void GraphicControl1Click(TControl* sender);
  void GraphicControl13Click(TControl* sender);
  void GraphicControl14Click(TControl* sender);
  void GraphicControl15Click(TControl* sender);

  void ExecScript(const std::string& script);
  void OpenLoginPage();
  void OpenChannelLink(TLinkKind kind);
  [[nodiscard]] std::string GetMachineId();
  [[nodiscard]] std::string GetOneMac(std::uint8_t lana);
  void CreateShortcuts();
  bool CreateShortcutFile(const std::string& target, const std::string& folder,
                          const std::string& name);

 private:
  void BuildFormDescription();
  void WriteLoadingBanner();
  // When the login step last ran again for a page whose process had ended.
  std::optional<std::uint32_t> login_restarted_;
  [[nodiscard]] Services& Machine() const { return Application().GetServices(); }
};

extern TForm1* Form1;

}  // namespace tavrel
