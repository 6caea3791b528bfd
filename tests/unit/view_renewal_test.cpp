#include "platform/ViewRenewal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/NavigationQueue.h"

namespace tavrel {
namespace {

struct Page {
  bool WithBody;
  bool Deciding;
};

struct RenewalCase {
  std::string Name;
  std::vector<Page> Pages;
  // The pages, counted from one, that went to a new view.
  std::vector<int> Renewed;
};

constexpr Page kBody{true, false};
constexpr Page kPlain{false, false};
constexpr Page kBodyDeciding{true, true};

std::vector<Page> Repeat(const Page& page, int times) {
  std::vector<Page> pages(static_cast<std::size_t>(times), page);
  return pages;
}

std::vector<Page> Then(std::vector<Page> first, const std::vector<Page>& next) {
  first.insert(first.end(), next.begin(), next.end());
  return first;
}

TEST(ViewRenewal, AViewTakesEightPagesWithABodyAndNotWhileADecisionIsOpen) {
  const std::vector<RenewalCase> cases{
      {"EightFit", Repeat(kBody, 8), {}},
      {"TheNinthGoesToANewView", Repeat(kBody, 9), {9}},
      {"AndSoOnEveryEight", Repeat(kBody, 25), {9, 17, 25}},
      {"PagesWithoutABodyNeitherCountNorRenew",
       Then(Then(Repeat(kBody, 4), Repeat(kPlain, 10)), Repeat(kBody, 5)),
       {19}},
      {"ADecisionOpenPutsItOffToTheNextPageWithABody",
       Then(Then(Repeat(kBody, 8), {kBodyDeciding, kBodyDeciding, kPlain}), {kBody}),
       {12}},
      {"APlainPageDuringADecisionChangesNothing",
       Then(Repeat(kBody, 8), {Page{false, true}, kBody}),
       {10}},
  };
  for (const RenewalCase& c : cases) {
    ViewRenewal renewal;
    std::vector<int> renewed;
    for (std::size_t i = 0; i < c.Pages.size(); ++i) {
      if (renewal.PageSent(c.Pages[i].WithBody, c.Pages[i].Deciding))
        renewed.push_back(static_cast<int>(i) + 1);
    }
    EXPECT_EQ(renewed, c.Renewed) << c.Name;
  }
}

TEST(ViewRenewal, AViewMadeAfterADeathStartsTheCountAgain) {
  ViewRenewal renewal;
  for (int i = 0; i < 7; ++i)
    EXPECT_FALSE(renewal.PageSent(true, false));
  renewal.ViewMade();
  for (int i = 0; i < 8; ++i)
    EXPECT_FALSE(renewal.PageSent(true, false)) << "page " << i + 1 << " after the new view";
  EXPECT_TRUE(renewal.PageSent(true, false));
}

struct Request : TNavigationRequest {};

// The browser peer's order: the queue loads, the page goes to a new view where the renewal says
// so, asking whether a decision is open. The handler of a decision navigates to the blank page
// and stops, as the launcher does when it takes a launch address over.
TEST(ViewRenewal, ANavigationFromInsideADecisionStaysInTheViewThatAsks) {
  ViewRenewal renewal;
  std::vector<std::string> engine;
  NavigationQueue* queue_seen = nullptr;
  NavigationQueue queue{{[&](const NavigationQueue::Navigation& navigation) {
                           const bool with_body = navigation.Request != nullptr;
                           if (renewal.PageSent(with_body, queue_seen->Deciding()))
                             engine.emplace_back("new view");
                           engine.push_back("load " + navigation.Url);
                         },
                         [&] { engine.emplace_back("stop"); }}};
  queue_seen = &queue;
  const auto posted = std::make_shared<Request>();
  for (unsigned i = 0; i < ViewRenewal::kBodiesPerView; ++i)
    queue.Navigate("http://a/post", posted);
  engine.clear();

  queue.DecisionStarted();
  queue.Navigate("http://a/post", posted);
  queue.Navigate(kBlankPage, nullptr);
  queue.Stop();
  EXPECT_EQ(engine, (std::vector<std::string>{"load http://a/post", "load about:blank"}))
      << "nothing may end the view whose decision is open";
  queue.DecisionAnswered();
  EXPECT_EQ(engine, (std::vector<std::string>{"load http://a/post", "load about:blank", "stop",
                                              "load about:blank"}));
  // The blank page the stop left loads; the next page with a body goes to a new view.
  queue.LoadStarted();
  queue.Committed(std::string(kBlankPage));
  EXPECT_TRUE(queue.LoadFinished(std::string(kBlankPage)));
  queue.Release();
  queue.Navigate("http://a/post", posted);
  EXPECT_EQ(engine.at(engine.size() - 2), "new view") << "the renewal put off comes next";
}

}  // namespace
}  // namespace tavrel
