/*
 * Counts pages with a body; the ninth, or the next after a decision, asks for a new view and is
 * the first counted there.
 */
#include "platform/ViewRenewal.h"

namespace tavrel {

bool ViewRenewal::PageSent(bool with_body, bool deciding) {
  if (!with_body)
    return false;
  const bool renew = bodies_held_ >= kBodiesPerView && !deciding;
  if (renew)
    bodies_held_ = 0;
  ++bodies_held_;
  return renew;
}

}  // namespace tavrel
