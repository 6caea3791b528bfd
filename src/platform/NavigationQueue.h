// The order of a browser's navigations around a blank page. A blank page must reach its
// completion before the next navigation starts, or the next one would cancel it and the work the
// page does on its first blank page would never run; navigations asked for meanwhile wait here and
// go ahead, in order, once it is done. The backend's browser peer feeds it the engine's events and
// gives it the engine's load and stop; it decides, the peer carries out. UI thread only.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "platform/Controls.h"

namespace tavrel {

class NavigationQueue {
 public:
  struct Navigation {
    std::string Url;
    NavigationRequestPtr Request;
  };
  // What the queue has the engine do. Load may come back into the queue (a navigation the load
  // starts is decided at once by some engines).
  struct Engine {
    std::function<void(const Navigation&)> Load;
    std::function<void()> StopLoading;
  };

  explicit NavigationQueue(Engine engine) : engine_(std::move(engine)) {}

  // Loads at once, or after the blank page that is on its way.
  void Navigate(const std::string& url, const NavigationRequestPtr& request);

  // Drops what waits and stops the engine. While the engine is deciding on a navigation the stop
  // waits for the answer: an engine stopped before it has its answer may keep that navigation,
  // with its body, for good. A blank page asked for last is where the browser ends up, as if it
  // had replaced the page at once.
  void Stop();

  // The engine asks whether a navigation may go ahead, and has its answer.
  void DecisionStarted() { deciding_ = true; }
  void DecisionAnswered();
  [[nodiscard]] bool Deciding() const { return deciding_; }

  // A navigation the browser asked for was refused by its handler, or the engine's process died:
  // no load is on its way.
  void LoadAbandoned() { load_requested_ = false; }

  // The engine's load events, with the browser's location at the time.
  void LoadStarted() { load_requested_ = false; }
  void Committed(const std::string& location);
  // A load ended; true when it was the blank page the others wait for, which the peer then
  // releases them after, once it is on the screen. Another page ending while a blank page is
  // awaited and the engine is idle means the blank page will not come: AwaitingBlank() tells.
  [[nodiscard]] bool LoadFinished(const std::string& location);

  // Whether the blank page this completion is for was refused: the waiting navigations must go
  // ahead without it (soon, not from inside the refusal).
  [[nodiscard]] bool BlankRefused(const std::string& url) const {
    return blank_pending_ && url == kBlankPage;
  }

  // The blank page is done with, or will never come; navigations asked for from now on load at
  // once. Those waiting go at Release().
  void EndBlankWait() { blank_pending_ = false; }
  // The navigations that waited go ahead in order; a blank page among them holds the rest again.
  void Release();

  [[nodiscard]] bool AwaitingBlank() const { return blank_pending_; }
  [[nodiscard]] bool HasWaiting() const { return !queued_.empty(); }
  // A load asked for and not yet started, or navigations waiting; the engine's own loading is
  // the peer's to add.
  [[nodiscard]] bool Busy() const { return load_requested_ || !queued_.empty(); }

 private:
  void Load(const Navigation& navigation);
  void StopEngine();

  Engine engine_;
  std::deque<Navigation> queued_;
  bool blank_pending_ = false;        // a blank page is loading; what comes next waits for it
  bool blank_asked_ = false;          // the navigation asked for last is a blank page not committed
  bool load_requested_ = false;       // a load was asked of the engine and has not started
  bool deciding_ = false;             // the engine is deciding on a navigation
  bool stop_after_decision_ = false;  // a stop asked for meanwhile
};

}  // namespace tavrel
