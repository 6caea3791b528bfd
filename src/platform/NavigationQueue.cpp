/*
 * Holds navigations back while a blank page loads and sends them on in order afterwards. Navigate
 * either queues or loads; once LoadFinished reports the awaited blank page, Release passes the
 * queue through Navigate again. Stop empties the queue, and leaves the engine's stop to
 * DecisionAnswered if a decision is open.
 */
#include "platform/NavigationQueue.h"

#include <utility>

namespace tavrel {

void NavigationQueue::Navigate(const std::string& url, const NavigationRequestPtr& request) {
  blank_asked_ = url == kBlankPage;
  if (blank_pending_) {
    queued_.push_back({url, request});
    return;
  }
  Load({url, request});
}

void NavigationQueue::Load(const Navigation& navigation) {
  // Both flags are set before the engine call because it may re-enter the queue, and a navigation
  // arriving then must find the blank page already pending.
  load_requested_ = true;
  if (navigation.Url == kBlankPage)
    blank_pending_ = true;
  engine_.Load(navigation);
}

void NavigationQueue::Stop() {
  queued_.clear();
  blank_pending_ = false;
  load_requested_ = false;
  if (deciding_) {
    stop_after_decision_ = true;
    return;
  }
  StopEngine();
}

void NavigationQueue::StopEngine() {
  const bool keep_blank = blank_asked_;
  engine_.StopLoading();
  if (keep_blank)
    Load({kBlankPage, nullptr});
}

void NavigationQueue::DecisionAnswered() {
  deciding_ = false;
  if (stop_after_decision_) {
    stop_after_decision_ = false;
    StopEngine();
  }
}

void NavigationQueue::Committed(const std::string& location) {
  if (location == kBlankPage)
    blank_asked_ = false;
}

bool NavigationQueue::LoadFinished(const std::string& location) {
  load_requested_ = false;
  return blank_pending_ && location == kBlankPage;
}

void NavigationQueue::Release() {
  blank_pending_ = false;
  std::deque<Navigation> queued;
  queued.swap(queued_);
  // Everything queued was asked for before what was asked for last.
  const bool blank_asked = blank_asked_;
  while (!queued.empty()) {
    Navigation next = std::move(queued.front());
    queued.pop_front();
    Navigate(next.Url, next.Request);
    blank_asked_ = blank_asked;
    if (blank_pending_) {
      // With A, blank, B waiting, A and the blank page load and B returns to the queue.
      for (auto& rest : queued)
        queued_.push_back(std::move(rest));
      return;
    }
  }
}

}  // namespace tavrel
