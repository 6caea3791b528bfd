// Moving a file to another name in the same file system without ever replacing a file there:
// renameat2 with RENAME_NOREPLACE where the file system has it; elsewhere (exFAT, vfat, many
// network shares have neither that nor hard links) the name is first taken with O_CREAT|O_EXCL
// and the file moved over that empty file of our own, or copied into it where even that rename
// is refused. Limits: Linux only; a copy keeps the content, not the time of change.
#pragma once

#include <string>

#include "platform/SavedFiles.h"

namespace tavrel::gtk {

struct MoveResult {
  DownloadPlacement::Outcome Outcome = DownloadPlacement::Outcome::Failed;
  int Error = 0;  // errno of a failure
};

// Moves from to to unless a file named to exists. On any failure from stays as it was.
[[nodiscard]] MoveResult MoveWithoutReplacing(const std::string& from, const std::string& to);
// Moves from to to, replacing a file named to.
[[nodiscard]] MoveResult MoveReplacing(const std::string& from, const std::string& to);

// What a failure's errno means to the player.
[[nodiscard]] DownloadProblem ProblemOf(int error);

}  // namespace tavrel::gtk
