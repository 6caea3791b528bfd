// Waiting on a condition instead of sleeping: the program under test runs in other processes and
// the fixture server in a thread of its own, so a test waits until what it expects has happened.
#pragma once

#include <chrono>
#include <functional>

namespace tavrel::e2e {

// Long enough for the engine to start its helper processes on a busy two-core machine; a wait
// that runs out is a failure, never a measurement.
inline constexpr std::chrono::milliseconds kPatience{std::chrono::seconds{45}};

// Calls predicate until it holds or timeout has passed; answers whether it held. Between calls it
// runs the test thread's pending GLib work and waits for the next change the harness announces
// (a request reaching the fixture server) or a short while, for changes nobody announces (the X
// server's windows, the program's exit).
[[nodiscard]] bool WaitFor(const std::function<bool()>& predicate,
                           std::chrono::milliseconds timeout = kPatience);

// Wakes every WaitFor at once; called from the harness's own threads.
void AnnounceChange() noexcept;

}  // namespace tavrel::e2e
