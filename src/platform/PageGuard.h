// What a page may do to the player's machine and screen without asking: the rules the browser
// backends apply to downloads, print requests and windows a page opens. The pages both windows
// show come from servers the client does not control, so each rule assumes a hostile page.
// Times are monotonic milliseconds, handed in by the backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace tavrel {

// The file name offered for a download whose server suggested name: its last path part, without
// control characters, leading dots or spaces, never empty, and cut to max_bytes as FitFileName
// cuts (a backend whose engine writes the file under a longer name first leaves room for that).
[[nodiscard]] std::string SafeDownloadName(const std::string& suggested,
                                           std::size_t max_bytes = 255);

// Windows a page may open: at most kMaxOpen at once and kMaxPerSecond in any second.
class PopupLimit {
 public:
  static constexpr std::size_t kMaxOpen = 8;
  static constexpr std::size_t kMaxPerSecond = 4;

  // Whether one more window may open now; counts it when it may.
  [[nodiscard]] bool TryOpen(std::int64_t now_ms);
  void Closed();
  [[nodiscard]] std::size_t Open() const { return open_; }

 private:
  std::size_t open_ = 0;
  std::deque<std::int64_t> recent_;  // when the windows of the last second opened
};

// The player's presses and keys in one window: a page may use each one for one request that
// needs the player's consent (a print dialog), shortly after it.
class GestureGate {
 public:
  static constexpr std::int64_t kFreshMs = 5000;

  void Gesture(std::int64_t now_ms);
  // Whether a fresh, unused gesture allows one request now; uses it up when it does.
  [[nodiscard]] bool Take(std::int64_t now_ms);

 private:
  bool unused_ = false;
  std::int64_t at_ = 0;
};

// Navigations the player started in one window, kept a short while: only such a navigation may
// turn into a download. A redirect keeps the address the player asked for, so the engine's
// report of a download may carry either.
class PlayerNavigations {
 public:
  static constexpr std::int64_t kKeptMs = 60000;
  static constexpr std::size_t kKept = 8;

  void Started(const std::string& url, std::int64_t now_ms);
  // Whether the player started a navigation to url lately; the newest such one is forgotten when
  // use_up is set, so one click gives one download.
  [[nodiscard]] bool StartedByPlayer(const std::string& url, std::int64_t now_ms, bool use_up);

 private:
  struct Navigation {
    std::string Url;
    std::int64_t AtMs;
  };
  std::deque<Navigation> started_;  // newest last
};

// The kinds of box a page's script asks for, and the answer a window the player cannot see gives
// at once: the page goes on as if the player had dismissed it.
enum class ScriptDialog { Alert, Confirm, Prompt, BeforeUnload };
struct ScriptDialogAnswer {
  bool Confirmed;                      // OK or Yes; false: Cancel or No
  std::optional<std::string> Entered;  // a prompt's text; none: cancelled
};
// Leaving the page is confirmed, so a hidden window still follows the program's navigations.
[[nodiscard]] ScriptDialogAnswer HiddenWindowAnswer(ScriptDialog dialog);

}  // namespace tavrel
