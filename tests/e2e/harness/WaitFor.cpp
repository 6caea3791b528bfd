/*
 * Checks a condition on the calling thread and, between checks, sleeps until a counter shared with
 * the announcing threads changes or the poll interval ends.
 */
#include "harness/WaitFor.h"

#include <glib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tavrel::e2e {
namespace {

// What X and the process table offer is polled; this is how often.
constexpr std::chrono::milliseconds kPollInterval{10};

std::mutex& ChangeMutex() {
  static std::mutex mutex;
  return mutex;
}

std::condition_variable& ChangeSignal() {
  static std::condition_variable signal;
  return signal;
}

std::uint64_t change_count = 0;  // guarded by ChangeMutex()

}  // namespace

void AnnounceChange() noexcept {
  {
    const std::lock_guard lock{ChangeMutex()};
    ++change_count;
  }
  ChangeSignal().notify_all();
}

bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // The count is read before predicate runs, so a change announced while it runs ends the wait
    // below at once instead of being lost.
    std::uint64_t seen = 0;
    {
      const std::lock_guard lock{ChangeMutex()};
      seen = change_count;
    }
    if (predicate()) {
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    // The deadline is tested after predicate, so even a zero timeout gets one check.
    if (now >= deadline) {
      return false;
    }
    std::unique_lock lock{ChangeMutex()};
    ChangeSignal().wait_until(lock, std::min(deadline, now + kPollInterval),
                              [seen] { return change_count != seen; });
  }
}

}  // namespace tavrel::e2e
