// Names and places for files the client writes for the player: a download moved into the folder
// the player chose, and a store of the engine's set aside. The backend does the file system
// calls; what to try next after each outcome, and what the player is told, is decided here.
#pragma once

#include <cstddef>
#include <string>

namespace tavrel {

// The longest file name, in bytes, that the player's file systems take.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// name cut to at most max_bytes, at whole UTF-8 characters; a short extension ("report.pdf")
// stays whole, so the file still opens with the right program.
[[nodiscard]] std::string FitFileName(const std::string& name, std::size_t max_bytes);

// Another name for name in the same folder, "name (number).ext", cut to max_bytes the same way.
[[nodiscard]] std::string NumberedFileName(const std::string& name, int number,
                                           std::size_t max_bytes);

// The name beside name that a store the engine cannot read is moved to: "name.damaged", and
// "name.damaged-N" from the second on.
[[nodiscard]] std::string SetAsideName(const std::string& name, int number);

// The moves that put a finished download in place. The player agreed to replace the chosen file
// only if it was there when they chose it; a file that appeared since keeps its name and the
// download takes a numbered one. When nothing works the download stays where it arrived.
class DownloadPlacement {
 public:
  static constexpr int kLastNumber = 99;

  enum class Action {
    MoveWithoutReplacing,  // to Name, only if no file has that name
    Replace,               // to Name, replacing the file there
    Keep,                  // give up: the download stays where it is
    Done,
  };
  enum class Outcome { Placed, NameTaken, Failed };
  struct Step {
    Action What = Action::Keep;
    std::string Name;  // a file name in the chosen folder
  };

  DownloadPlacement(std::string name, bool replace, std::size_t max_bytes = kMaxFileNameBytes);

  [[nodiscard]] Step First() const;
  // The next step once the last one ended with outcome.
  [[nodiscard]] Step After(Outcome outcome);
  // After a Keep: whether every name was taken, rather than the file system refusing.
  [[nodiscard]] bool NamesRanOut() const { return names_ran_out_; }

 private:
  std::string name_;
  bool replace_;
  std::size_t max_bytes_;
  int number_ = 1;
  bool names_ran_out_ = false;
};

// Why a download could not be written where the player chose.
enum class DownloadProblem { DiskFull, ReadOnly, NameTooLong, NamesTaken, Other };

// What the player is told, in the window, about a download that went wrong.
struct DownloadNotice {
  std::string Title;
  std::string Text;
};

// Nothing was written: the download of name is lost. detail says more for Other.
[[nodiscard]] DownloadNotice NotSavedNotice(const std::string& name, DownloadProblem problem,
                                            const std::string& detail);
// The finished download of name could not be put in its place and stays at kept_at.
[[nodiscard]] DownloadNotice KeptNotice(const std::string& name, const std::string& kept_at,
                                        DownloadProblem problem, const std::string& detail);

}  // namespace tavrel
