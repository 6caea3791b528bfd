#include "platform/SavedFiles.h"

#include <utility>

namespace tavrel {

namespace {

// Longer tails after the last dot are part of the name, not a type.
constexpr std::size_t kMaxExtensionBytes = 16;

// Cuts text to at most limit bytes without splitting a UTF-8 character.
[[nodiscard]] std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit)
    return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  text.resize(end);
  return text;
}

// Where name's extension starts ("." included), or its size when it has none.
[[nodiscard]] std::size_t ExtensionStart(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes)
    return name.size();
  return dot;
}

// stem + middle + the extension of name, the stem cut so that the whole fits max_bytes; a plain
// cut of the whole when the extension leaves no room for the stem.
[[nodiscard]] std::string Compose(const std::string& name, const std::string& middle,
                                  std::size_t max_bytes) {
  const std::size_t start = ExtensionStart(name);
  const std::string extension = name.substr(start);
  const std::size_t fixed = middle.size() + extension.size();
  if (fixed < max_bytes) {
    const std::string stem = CutUtf8(name.substr(0, start), max_bytes - fixed);
    if (!stem.empty())
      return stem + middle + extension;
  }
  return CutUtf8(name + middle, max_bytes);
}

[[nodiscard]] std::string Reason(DownloadProblem problem, const std::string& detail) {
  switch (problem) {
    case DownloadProblem::DiskFull:
      return "The disk is full.";
    case DownloadProblem::ReadOnly:
      return "The folder cannot be written to.";
    case DownloadProblem::NameTooLong:
      return "The name is too long for the folder's file system.";
    case DownloadProblem::NamesTaken:
      return "Its name and every numbered name are taken.";
    case DownloadProblem::Other:
      break;
  }
  return detail.empty() ? "It could not be written." : detail + ".";
}

}  // namespace

std::string FitFileName(const std::string& name, std::size_t max_bytes) {
  if (name.size() <= max_bytes)
    return name;
  return Compose(name, {}, max_bytes);
}

std::string NumberedFileName(const std::string& name, int number, std::size_t max_bytes) {
  return Compose(name, " (" + std::to_string(number) + ")", max_bytes);
}

std::string SetAsideName(const std::string& name, int number) {
  std::string aside = name + ".damaged";
  if (number > 1) {
    aside += '-';
    aside += std::to_string(number);
  }
  return aside;
}

DownloadPlacement::DownloadPlacement(std::string name, bool replace, std::size_t max_bytes)
    : name_(std::move(name)), replace_(replace), max_bytes_(max_bytes) {}

DownloadPlacement::Step DownloadPlacement::First() const {
  return {replace_ ? Action::Replace : Action::MoveWithoutReplacing, name_};
}

DownloadPlacement::Step DownloadPlacement::After(Outcome outcome) {
  switch (outcome) {
    case Outcome::Placed:
      return {Action::Done, {}};
    case Outcome::Failed:
      // The same refusal would meet every other name in the folder.
      return {Action::Keep, {}};
    case Outcome::NameTaken:
      break;
  }
  if (++number_ > kLastNumber) {
    names_ran_out_ = true;
    return {Action::Keep, {}};
  }
  return {Action::MoveWithoutReplacing, NumberedFileName(name_, number_, max_bytes_)};
}

DownloadNotice NotSavedNotice(const std::string& name, DownloadProblem problem,
                              const std::string& detail) {
  return {"The download was not saved", name + " was not saved. " + Reason(problem, detail)};
}

DownloadNotice KeptNotice(const std::string& name, const std::string& kept_at,
                          DownloadProblem problem, const std::string& detail) {
  return {"The download is kept elsewhere", name + " could not be put in its place. " +
                                                Reason(problem, detail) + " It is kept at " +
                                                kept_at};
}

}  // namespace tavrel
