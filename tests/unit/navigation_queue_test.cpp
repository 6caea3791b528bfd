/*
 * Checks the queue that holds navigations back behind a blank page. A navigation goes to the
 * engine at once unless a blank page is awaited; then it waits until Release sends it on. The
 * tests play the part of the peer and report loads, commits, refusals and decisions by hand, while
 * a recorder notes each load and stop that reaches the engine. Stop clears what waits, and during
 * a decision it is put off until the answer.
 */
#include "platform/NavigationQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using Lines = std::vector<std::string>;

// It adds nothing to its base. The test needs just an object whose pointer can be recognised when
// it arrives with the navigation.
struct Request : TNavigationRequest {};

// A queue over an engine that writes down what it is asked to do.
struct Recorded {
  // Engine and Requests are declared before Queue, so they exist before the callbacks that write
  // to them and outlive the queue. The callbacks capture this, so a Recorded must stay where it
  // was made.
  Lines Engine;
  std::vector<NavigationRequestPtr> Requests;
  NavigationQueue Queue{{[this](const NavigationQueue::Navigation& navigation) {
                           Engine.push_back("load " + navigation.Url);
                           Requests.push_back(navigation.Request);
                         },
                         [this] { Engine.push_back("stop"); }}};
};

TEST(NavigationQueue, NavigationsWaitForTheBlankPageAndGoInOrderOnceItIsDone) {
  Recorded r;
  r.Queue.Navigate("http://a/", nullptr);
  EXPECT_EQ(r.Engine, (Lines{"load http://a/"}));
  // The queue is busy from the moment a load is asked for until LoadStarted reports it.
  EXPECT_TRUE(r.Queue.Busy());
  r.Queue.LoadStarted();
  EXPECT_FALSE(r.Queue.Busy()) << "the engine's own loading is the peer's to add";

  const auto request = std::make_shared<Request>();
  r.Queue.Navigate(kBlankPage, nullptr);
  r.Queue.Navigate("http://b/", request);
  r.Queue.Navigate("http://c/", nullptr);
  // The load of b and c is missing here: both were asked for after the blank page and are held
  // back.
  EXPECT_EQ(r.Engine, (Lines{"load http://a/", "load about:blank"}));
  EXPECT_TRUE(r.Queue.AwaitingBlank());
  EXPECT_TRUE(r.Queue.HasWaiting());
  EXPECT_TRUE(r.Queue.Busy());

  r.Queue.LoadStarted();
  r.Queue.Committed(kBlankPage);
  // Another page's completion is not the blank page's.
  EXPECT_FALSE(r.Queue.LoadFinished("http://a/"));
  // LoadFinished tells the peer that the awaited blank page is done, but sends nothing itself. The
  // peer must call Release afterwards.
  EXPECT_TRUE(r.Queue.LoadFinished(kBlankPage));
  EXPECT_EQ(r.Engine.size(), 2U) << "nothing goes before the peer releases them";
  r.Queue.Release();
  EXPECT_EQ(r.Engine,
            (Lines{"load http://a/", "load about:blank", "load http://b/", "load http://c/"}));
  EXPECT_EQ(r.Requests[2], request) << "the request goes with its navigation";
  EXPECT_FALSE(r.Queue.AwaitingBlank());
  EXPECT_FALSE(r.Queue.HasWaiting());
}

TEST(NavigationQueue, ABlankPageAmongTheWaitingHoldsTheRestAgain) {
  Recorded r;
  r.Queue.Navigate(kBlankPage, nullptr);
  r.Queue.Navigate("http://a/", nullptr);
  r.Queue.Navigate(kBlankPage, nullptr);
  r.Queue.Navigate("http://b/", nullptr);
  r.Queue.Release();
  EXPECT_EQ(r.Engine, (Lines{"load about:blank", "load http://a/", "load about:blank"}));
  EXPECT_TRUE(r.Queue.AwaitingBlank());
  EXPECT_TRUE(r.Queue.HasWaiting());
  r.Queue.Release();
  EXPECT_EQ(r.Engine.back(), "load http://b/");
  EXPECT_FALSE(r.Queue.HasWaiting());
}

TEST(NavigationQueue, StopDropsTheWaitingAndEndsOnABlankPageAskedForLast) {
  struct Case {
    const char* Name;
    Lines Asked;
    bool CommitBlank;
    Lines Expected;
  };
  const Case cases[] = {
      {"a page asked for last", {"http://a/"}, false, {"load http://a/", "stop"}},
      {"a blank page asked for last",
       {"http://a/", kBlankPage},
       false,
       {"load http://a/", "load about:blank", "stop", "load about:blank"}},
      {"a blank page already shown", {kBlankPage}, true, {"load about:blank", "stop"}},
      {"a page waiting behind the blank one",
       {kBlankPage, "http://a/"},
       false,
       {"load about:blank", "stop"}},
  };
  for (const Case& c : cases) {
    Recorded r;
    for (const std::string& url : c.Asked)
      r.Queue.Navigate(url, nullptr);
    // A commit marks the blank page as already shown, so the stop has no reason to load it once
    // more.
    if (c.CommitBlank)
      r.Queue.Committed(kBlankPage);
    r.Queue.Stop();
    EXPECT_EQ(r.Engine, c.Expected) << c.Name;
    EXPECT_FALSE(r.Queue.HasWaiting()) << c.Name;
    // A blank page loaded by the stop holds what comes next, as any blank page does.
    EXPECT_EQ(r.Queue.AwaitingBlank(), r.Engine.back() == "load about:blank") << c.Name;
  }
}

TEST(NavigationQueue, AStopDuringADecisionWaitsForTheAnswer) {
  Recorded r;
  r.Queue.Navigate("http://a/", nullptr);
  r.Queue.DecisionStarted();
  r.Queue.Navigate(kBlankPage, nullptr);
  // The engine's list does not change here, as the stop is only remembered. The blank page asked
  // for during the decision did go out at once.
  r.Queue.Stop();
  EXPECT_EQ(r.Engine, (Lines{"load http://a/", "load about:blank"}));
  EXPECT_FALSE(r.Queue.Busy());
  // The remembered stop now runs in full, including the second load of the blank page, which was
  // asked for last.
  r.Queue.DecisionAnswered();
  EXPECT_EQ(r.Engine, (Lines{"load http://a/", "load about:blank", "stop", "load about:blank"}));
  r.Queue.DecisionStarted();
  r.Queue.DecisionAnswered();
  EXPECT_EQ(r.Engine.size(), 4U) << "a stop runs once";
}

TEST(NavigationQueue, ARefusedOrLostBlankPageLetsTheWaitingGo) {
  Recorded r;
  r.Queue.Navigate(kBlankPage, nullptr);
  r.Queue.Navigate("http://a/", nullptr);
  EXPECT_FALSE(r.Queue.BlankRefused("http://a/"));
  EXPECT_TRUE(r.Queue.BlankRefused(kBlankPage));
  r.Queue.LoadAbandoned();
  r.Queue.EndBlankWait();
  EXPECT_FALSE(r.Queue.BlankRefused(kBlankPage));
  EXPECT_TRUE(r.Queue.Busy()) << "a navigation still waits";
  // Asked for before the release: it no longer waits, and goes first.
  r.Queue.Navigate("http://b/", nullptr);
  r.Queue.Release();
  EXPECT_EQ(r.Engine, (Lines{"load about:blank", "load http://b/", "load http://a/"}));
}

}  // namespace
}  // namespace tavrel
