/*
 * Builds the HTML that the fixture server hands out as login and game pages, and works out where
 * on the screen the game window shows the parts of such a page. The login builders escape
 * addresses and targets into attributes and leave the launching to forms and a script, or to one
 * link. The geometry functions add fixed offsets to the window's place, so they hold only for the
 * layout the constants describe. The title functions count or locate pixels in a captured label by
 * comparing them with one background colour.
 */
#include "harness/GamePages.h"

#include <cstdio>
#include <fstream>

#include "harness/E2eTest.h"

namespace tavrel::e2e {
namespace {

// Where the page's title is written: the label's place in the title bar, inside the margin, as
// wide as the logo panel leaves it.
constexpr int kMargin = 2;
constexpr int kTitleBarHeight = 30;
// From the window's left edge the label starts at 154 and is 198 wide, so it covers columns 154 to
// 351.
constexpr int kLabelLeft = kMargin + 152;
constexpr int kLabelTop = kMargin + 8;
constexpr int kLabelWidth = 350 - 152;
constexpr int kLabelHeight = 16;
// The logo panel behind the label.
constexpr Rgb kTitleBarColour{0x80, 0x00, 0x00};
// GamePage draws the border this wide and GamePageBorder aims by it, so both must use the same
// value.
constexpr int kBorderWidth = 12;

// Eight bytes hold "#", six digits and the closing null: {0x20, 0x50, 0xC0} gives "#2050c0".
std::string Css(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.Red, colour.Green, colour.Blue);
  return text;
}

// Fit for values in double quotes only, since an apostrophe passes unchanged. One pass over the
// input keeps the "&" of an entity just written from being escaped again.
std::string EscapeAttribute(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The leading space lets callers append the result straight after another attribute.
std::string TargetAttribute(const std::string& target) {
  return target.empty() ? std::string{} : " target=\"" + EscapeAttribute(target) + "\"";
}

// The form has no visible control; the page's script submits it by its id. With GET the browser
// replaces any query in the address with the two fields.
std::string LaunchForm(LaunchBy how, const std::string& id, const std::string& address,
                       const std::string& target) {
  std::string form = "<form id=\"" + id + "\" action=\"" + EscapeAttribute(address) + "\"" +
                     TargetAttribute(target);
  switch (how) {
    case LaunchBy::PostForm:
      form += " method=\"post\"";
      break;
    case LaunchBy::MultipartForm:
      form += " method=\"post\" enctype=\"multipart/form-data\"";
      break;
    default:
      form += " method=\"get\"";
      break;
  }
  return form + "><input type=\"hidden\" name=\"user\" value=\"" + EscapeAttribute(kLoginUser) +
         "\"><input type=\"hidden\" name=\"token\" value=\"" + EscapeAttribute(kLoginToken) +
         "\"></form>";
}

}  // namespace

// The order, user before token, matches the inputs of LaunchForm, because a browser sends fields
// in document order.
std::string LoginFieldsMultipart(const std::string& boundary) {
  const auto part = [&](std::string_view name, std::string_view value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + std::string{name} +
           "\"\r\n\r\n" + std::string{value} + "\r\n";
  };
  return part("user", kLoginUser) + part("token", kLoginToken) + "--" + boundary + "--\r\n";
}

std::string LaunchingLoginPage(const LoginLaunch& launch) {
  std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Login</title></head>"
      "<body style=\"margin:0\"><script>document.cookie='" +
      std::string{kLoginCookie} + "; path=/';</script>";
  // Names starting with "_" are keywords such as "_blank" and need no frame. Any other name
  // without a frame would open a new window.
  if (!launch.Target.empty() && launch.Target.front() != '_') {
    page += "<iframe name=\"" + EscapeAttribute(launch.Target) +
            "\" style=\"width:1px;height:1px;border:0\"></iframe>";
  }
  // A link uses the first address alone and carries no login fields; an empty list throws here.
  if (launch.How == LaunchBy::LinkClick) {
    page += "<a id=\"launch0\" href=\"" + EscapeAttribute(launch.Addresses.at(0)) + "\"" +
            TargetAttribute(launch.Target) +
            " style=\"display:block;position:fixed;left:0;top:0;width:100%;height:100%;"
            "background:" +
            Css(kLoginPageColour) + "\"></a></body></html>";
    return page;
  }
  // The ids count from launch0, as the script's next does. With two addresses it submits launch0,
  // finds launch1, fetches AgainPath (with "/1" if launches are named), submits launch1, then
  // finds no launch2 and stops.
  for (std::size_t i = 0; i < launch.Addresses.size(); ++i) {
    page +=
        LaunchForm(launch.How, "launch" + std::to_string(i), launch.Addresses[i], launch.Target);
  }
  // The player has logged in: the first launch goes at once, each next one when the server
  // answers. Stopping the page's loading at a hand-off ends its pending request; it asks again.
  page +=
      "<script>"
      "var next=0;"
      "function launch(){document.getElementById('launch'+next).submit();++next;again();}"
      "function again(){if(document.getElementById('launch'+next))"
      "fetch('" +
      launch.AgainPath + (launch.AgainNamesTheLaunch ? "/'+next+'" : "") +
      "',{cache:'no-store'}).then(launch,again);}launch();</script></body></html>";
  return page;
}

std::string FramedLoginPage(const std::string& frame_path) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Login</title></head>"
         "<body style=\"margin:0\"><iframe src=\"" +
         EscapeAttribute(frame_path) +
         "\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;border:0\"></iframe>"
         "</body></html>";
}

std::string GamePage(const std::string& title, Rgb colour) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head><body style=\"margin:0;border:" + std::to_string(kBorderWidth) +
         "px solid " + Css(kGameBorderColour) + ";background:" + Css(colour) +
         "\"><div style=\"width:4000px;height:4000px\"></div></body></html>";
}

// The centre of the page area, not of the window: an 800 x 600 window at (0, 0) gives (400, 315),
// as the page starts at row 32 and is 566 high.
ScreenPoint GamePageCentre(const WindowState& game) {
  return {game.Left + game.Width / 2,
          game.Top + kMargin + kTitleBarHeight + (game.Height - 2 * kMargin - kTitleBarHeight) / 2};
}

// With the window's top at 0 this is row 35, within the nine border rows, 32 to 40, that the shift
// leaves in view.
ScreenPoint GamePageBorder(const WindowState& game) {
  // The page is placed 3 pixels up and left of the panel that holds it.
  return {game.Left + game.Width / 2, game.Top + kMargin + kTitleBarHeight + kBorderWidth / 2 - 3};
}

void UseClassicScrollBars(const std::filesystem::path& config_home) {
  const auto folder = config_home / "gtk-3.0";
  std::filesystem::create_directories(folder);
  std::ofstream{folder / "settings.ini"} << "[Settings]\ngtk-overlay-scrolling=false\n";
}

// The right bar's point comes first: an 800 x 600 window at (0, 0) gives (796, 52) and (22, 596).
std::vector<ScreenPoint> GamePageScrollBarPlaces(const WindowState& game) {
  // The engine's thin scroll bars run along the page's edges, a few pixels inside them, from
  // its top left.
  const int right = game.Left + game.Width - kMargin - 2;
  const int bottom = game.Top + game.Height - kMargin - 2;
  const int top = game.Top + kMargin + kTitleBarHeight + 20;
  const int left = game.Left + kMargin + 20;
  return {{right, top}, {left, bottom}};
}

Image CaptureTitleLabel(XSession& x, const WindowState& game) {
  return x.Capture(game.Left + kLabelLeft, game.Top + kLabelTop, kLabelWidth, kLabelHeight);
}

// The comparison is exact, so the faint edge pixels of smoothed letters count as ink too.
int TitleInk(const Image& label) {
  int ink = 0;
  for (const Rgb& pixel : label.Pixels) {
    ink += pixel == kTitleBarColour ? 0 : 1;
  }
  return ink;
}

// Columns are scanned from the right and the first with ink ends the search. The result counts
// from the label's left edge, so 197 in a full capture means the title reaches the label's end.
int TitleInkRight(const Image& label) {
  for (int x = label.Width - 1; x >= 0; --x) {
    for (int y = 0; y < label.Height; ++y) {
      if (label.At(x, y) != kTitleBarColour) {
        return x;
      }
    }
  }
  return -1;
}

}  // namespace tavrel::e2e
