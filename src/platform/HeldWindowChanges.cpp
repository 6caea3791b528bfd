/*
 * Queues window changes while a handler holds or a navigation is awaited, then gives them up as
 * one batch. EndHold(), Settled() and StopWaiting() only lift a condition; nothing leaves the
 * queue for applying until TakeDue() is called.
 */
#include "platform/HeldWindowChanges.h"

#include <algorithm>
#include <utility>

namespace tavrel {

bool HeldWindowChanges::Hold(Key window, bool show, std::function<void()> apply) {
  // An awaited navigation keeps the queue open after the last EndHold(), so a later change can't
  // overtake an earlier one.
  if (holds_ == 0 && awaited_.empty())
    return false;
  const auto held = std::find_if(held_.begin(), held_.end(),
                                 [&](const Change& change) { return change.Window == window; });
  if (held != held_.end()) {
    held->Show = show;
    held->Apply = std::move(apply);
  } else {
    held_.push_back({window, show, std::move(apply)});
  }
  return true;
}

void HeldWindowChanges::Forget(Key window) {
  std::erase_if(held_, [&](const Change& change) { return change.Window == window; });
}

std::optional<bool> HeldWindowChanges::HeldState(Key window) const {
  const auto held = std::find_if(held_.begin(), held_.end(),
                                 [&](const Change& change) { return change.Window == window; });
  return held != held_.end() ? std::optional{held->Show} : std::nullopt;
}

bool HeldWindowChanges::Await(Key navigation) {
  if (holds_ == 0 || held_.empty() ||
      std::find(awaited_.begin(), awaited_.end(), navigation) != awaited_.end())
    return false;
  awaited_.push_back(navigation);
  // Once the list has emptied, the next navigation counts as first again.
  return awaited_.size() == 1;
}

void HeldWindowChanges::Settled(Key navigation) {
  std::erase(awaited_, navigation);
}

std::vector<std::function<void()>> HeldWindowChanges::TakeDue() {
  std::vector<std::function<void()>> due;
  if (holds_ > 0 || !awaited_.empty())
    return due;
  // held_ is empty before the caller runs the batch, so a Hold() made from a change starts a new
  // queue.
  for (Change& change : std::exchange(held_, {}))
    due.push_back(std::move(change.Apply));
  return due;
}

}  // namespace tavrel
