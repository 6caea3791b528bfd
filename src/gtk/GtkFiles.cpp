#include "gtk/GtkFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace tavrel::gtk {

namespace {

using Outcome = DownloadPlacement::Outcome;

[[nodiscard]] MoveResult Failed(int error) {
  return {error == EEXIST ? Outcome::NameTaken : Outcome::Failed, error};
}

// The file system has no rename that refuses to replace.
[[nodiscard]] bool NoReplaceUnsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

[[nodiscard]] bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// Copies the content of from into the open file to, down to the disk; errno tells why not.
[[nodiscard]] bool CopyInto(const std::string& from, int to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return false;
  std::array<char, std::size_t{64} * 1024> buffer{};
  bool ok = true;
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got == 0)
      break;
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 || !WriteAll(to, buffer.data(), static_cast<std::size_t>(got))) {
      ok = false;
      break;
    }
  }
  const int error = errno;
  close(in);
  errno = error;
  return ok && fsync(to) == 0;
}

// Removes path if it is still the file made, and nobody else's.
void RemoveIfSame(const std::string& path, const struct stat& made) {
  struct stat now {};
  if (lstat(path.c_str(), &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino)
    unlink(path.c_str());
}

}  // namespace

MoveResult MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return {Outcome::Placed, 0};
  if (!NoReplaceUnsupported(errno))
    return Failed(errno);
  // Once this succeeds the name is ours, and only our own empty file is replaced below.
  const int taken = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (taken < 0)
    return Failed(errno);
  struct stat made {};
  if (fstat(taken, &made) != 0) {
    const int error = errno;
    close(taken);
    return {Outcome::Failed, error};
  }
  // Another program that opened the name meanwhile without asking for a new file writes into
  // ours: then the name is its, and our empty file is no longer ours to replace.
  struct stat before {};
  if (fstat(taken, &before) != 0 || before.st_size != 0) {
    close(taken);
    return {Outcome::NameTaken, EEXIST};
  }
  // Held open until the end: a FUSE file system keeps a replaced file that is still open under
  // a hidden name, and removes it when it is closed.
  if (rename(from.c_str(), to.c_str()) == 0) {
    close(taken);
    return {Outcome::Placed, 0};
  }
  bool copied = CopyInto(from, taken);
  int error = errno;
  if (close(taken) != 0 && copied) {
    copied = false;
    error = errno;
  }
  if (copied) {
    // The content is in place; a copy left behind where it arrived costs room, never data.
    unlink(from.c_str());
    return {Outcome::Placed, 0};
  }
  RemoveIfSame(to, made);
  return {Outcome::Failed, error};
}

MoveResult MoveReplacing(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) == 0)
    return {Outcome::Placed, 0};
  return {Outcome::Failed, errno};
}

DownloadProblem ProblemOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return DownloadProblem::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
      return DownloadProblem::ReadOnly;
    case ENAMETOOLONG:
      return DownloadProblem::NameTooLong;
    default:
      return DownloadProblem::Other;
  }
}

}  // namespace tavrel::gtk
