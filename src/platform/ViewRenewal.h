// When a browser's pages go to a new view of the engine. An engine keeps the body of each page
// sent with one in the view's history, for going back to it, as long as the view lives: every
// hand-off of a large form would stay in memory. The program never goes back to an earlier page,
// so after a few such pages the next goes to a new view, which lets the earlier ones go. Not at
// each one: a new view costs a moment of empty window and the engine some memory of its own.
// UI thread only.
#pragma once

namespace tavrel {

class ViewRenewal {
 public:
  // Pages sent with a body that one view holds before the next goes to a new view.
  static constexpr unsigned kBodiesPerView = 8;

  // A page is about to be sent to the view; true when a new view must take it. Never while the
  // engine decides on a navigation (a navigation asked for from inside the handler): the view
  // that asked still waits for its answer, so the renewal waits for the next page with a body.
  [[nodiscard]] bool PageSent(bool with_body, bool deciding);

  // A view was made for another reason (the old one's process died): it holds nothing yet.
  void ViewMade() { bodies_held_ = 0; }

 private:
  unsigned bodies_held_ = 0;
};

}  // namespace tavrel
