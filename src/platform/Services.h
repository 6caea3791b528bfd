// Services of the machine that the forms call. The backend implements them; unit tests use
// recording fakes. All calls come from the user-interface thread; the implementation is owned by
// the entry point and outlives every form.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Messages.h"

namespace tavrel {

struct TRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// NetBIOS-like adapter layer over the machine's network interfaces.
inline constexpr std::uint8_t NCBRESET = 0x32;
inline constexpr std::uint8_t NCBASTAT = 0x33;
inline constexpr std::uint8_t NCBENUM = 0x37;
inline constexpr std::uint8_t NRC_GOODRET = 0x00;
inline constexpr std::uint8_t NRC_BRIDGE = 0x23;  // no such adapter
inline constexpr std::size_t kLanaEnumSize = 256;
inline constexpr std::size_t kAdapterStatusSize = 600;

struct TNcb {
  std::uint8_t ncb_command = 0;
  std::uint8_t ncb_lana_num = 0;
  std::array<std::uint8_t, 16> ncb_callname{};
  std::uint8_t* ncb_buffer = nullptr;
  std::uint16_t ncb_length = 0;
};

// A monitor's whole area and its work area (without panels), in screen pixels.
struct TMonitorArea {
  TRect Area;
  TRect WorkArea;
  friend bool operator==(const TMonitorArea&, const TMonitorArea&) = default;
};

enum class TSpecialFolder { Desktop, DesktopDirectory, Programs, Startup };

// What a desktop shortcut holds.
struct TShortcut {
  std::string Name;         // shown name
  std::string Target;       // program path
  std::string Description;  // comment
  // The program's icon: its name in the desktop's icon theme where the program is installed,
  // and the program's own copy of the picture for where it is not.
  std::string IconName;
  std::string IconPicture;
};

class Services {
 public:
  virtual ~Services() = default;

  // Milliseconds of a monotonic clock, wrapping at 2^32.
  [[nodiscard]] virtual std::uint32_t GetTickCount() = 0;
  // The primary monitor's work area and its whole area, in screen pixels; other monitors are
  // not counted.
  [[nodiscard]] virtual TRect WorkArea() = 0;
  [[nodiscard]] virtual TRect ScreenRect() = 0;
  // The monitor that shows the most of window (the nearest where none shows it); a desktop that
  // tells no monitor apart answers the primary one.
  [[nodiscard]] virtual TMonitorArea MonitorOf(WindowHandle window) {
    (void)window;
    return {ScreenRect(), WorkArea()};
  }
  // Negative while the modifier key (VK_CONTROL, VK_SHIFT or VK_MENU) is down, as of the event
  // being filtered; the forms ask for no other key, and a backend may answer any other as up.
  [[nodiscard]] virtual std::int16_t GetKeyState(int virtual_key) = 0;
  // Whether child lies inside parent (not parent itself).
  [[nodiscard]] virtual bool IsChild(WindowHandle parent, WindowHandle child) = 0;

  // Hands an address to the desktop's default handler; never through a shell.
  virtual void ShellExecute(WindowHandle owner, const std::string& verb,
                            const std::string& file) = 0;

  // Runs one adapter command; answers a NetBIOS-style return code.
  virtual std::uint8_t Netbios(TNcb& ncb) = 0;

  // Full path of the running program.
  [[nodiscard]] virtual std::string ProgramPath() = 0;
  // A folder of the user's, never created; nothing when the desktop does not name one.
  [[nodiscard]] virtual std::optional<std::string> SpecialFolderPath(TSpecialFolder folder) = 0;
  [[nodiscard]] virtual bool FileExists(const std::string& path) = 0;
  // How the desktop's paths separate folders, and the ending of a shortcut file's name.
  [[nodiscard]] virtual char PathSeparator() { return '/'; }
  [[nodiscard]] virtual std::string ShortcutExtension() { return ".desktop"; }
  // Writes a new shortcut file at path; never replaces an existing file. False when nothing was
  // written.
  virtual bool SaveShortcut(const TShortcut& shortcut, const std::string& path) = 0;

  // Removes the browsers' caches: the responses kept in memory and on disk and the caches pages
  // keep of them. What pages store for themselves (cookies, local and session storage, databases)
  // stays. done runs once, on this thread, when the removal is over, with whether all of it
  // went; it may run before the call returns. A call while a removal runs joins that one.
  virtual void DeleteBrowserCache(std::function<void(bool removed)> done) = 0;
};

}  // namespace tavrel
