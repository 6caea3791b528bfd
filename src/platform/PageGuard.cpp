/*
 * Cleans download names and answers whether a page's request may go ahead, judging by recent
 * events. Ages are worked out at the moment of asking from the times callers hand in; no timer
 * runs. Asking can change the state: a granted window is counted, a granted gesture is spent, and
 * a matched navigation is forgotten if the caller wishes.
 */
#include "platform/PageGuard.h"

#include "platform/SavedFiles.h"

#include <algorithm>
#include <iterator>

namespace tavrel {

namespace {

[[nodiscard]] bool IsControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string SafeDownloadName(const std::string& suggested, std::size_t max_bytes) {
  // Either separator: a name the server made on another system still must not climb folders.
  const std::size_t slash = suggested.find_last_of("/\\");
  const std::string last = slash == std::string::npos ? suggested : suggested.substr(slash + 1);
  std::string name;
  for (const char c : last) {
    if (!IsControl(static_cast<unsigned char>(c)))
      name += c;
  }
  // Trimming follows the control-character pass, so a control byte ahead of leading dots cannot
  // shield them; a name of nothing but dots ends up as "download".
  const std::size_t start = name.find_first_not_of(". ");
  name = start == std::string::npos ? std::string{} : name.substr(start);
  const std::size_t end = name.find_last_not_of(' ');
  name = end == std::string::npos ? std::string{} : name.substr(0, end + 1);
  name = FitFileName(name, max_bytes);
  return name.empty() ? "download" : name;
}

bool PopupLimit::TryOpen(std::int64_t now_ms) {
  // An opening stops counting at exactly 1000 ms: after four at 0, 10, 20 and 30, a fifth is
  // refused until 1000.
  while (!recent_.empty() && now_ms - recent_.front() >= 1000)
    recent_.pop_front();
  if (open_ >= kMaxOpen || recent_.size() >= kMaxPerSecond)
    return false;
  ++open_;
  recent_.push_back(now_ms);
  return true;
}

void PopupLimit::Closed() {
  if (open_ > 0)
    --open_;
}

void GestureGate::Gesture(std::int64_t now_ms) {
  unused_ = true;
  at_ = now_ms;
}

bool GestureGate::Take(std::int64_t now_ms) {
  // A gesture 5000 ms old still counts, one of 5001 does not.
  if (!unused_ || now_ms - at_ > kFreshMs || now_ms < at_)
    return false;
  unused_ = false;
  return true;
}

void PlayerNavigations::Started(const std::string& url, std::int64_t now_ms) {
  started_.push_back({url, now_ms});
  if (started_.size() > kKept)
    started_.pop_front();
}

bool PlayerNavigations::StartedByPlayer(const std::string& url, std::int64_t now_ms, bool use_up) {
  std::erase_if(started_,
                [&](const Navigation& n) { return now_ms - n.AtMs > kKeptMs || now_ms < n.AtMs; });
  const auto found = std::find_if(started_.rbegin(), started_.rend(),
                                  [&](const Navigation& n) { return n.Url == url; });
  if (found == started_.rend())
    return false;
  // base() points one past a reverse iterator's element, so stepping on by one first gives the
  // element itself.
  if (use_up)
    started_.erase(std::next(found).base());
  return true;
}

ScriptDialogAnswer HiddenWindowAnswer(ScriptDialog dialog) {
  return {dialog == ScriptDialog::BeforeUnload || dialog == ScriptDialog::Alert, std::nullopt};
}

}  // namespace tavrel
