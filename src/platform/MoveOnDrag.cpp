#include "platform/MoveOnDrag.h"

#include <cstdlib>
#include <utility>

namespace tavrel {

std::optional<MoveOnDrag::Press> MoveOnDrag::Moved(int x, int y, bool held, int threshold) {
  if (!waiting_)
    return std::nullopt;
  if (!held) {
    waiting_.reset();
    return std::nullopt;
  }
  // As far on either axis as the toolkit's own drags go before they start.
  if (std::abs(x - waiting_->X) <= threshold && std::abs(y - waiting_->Y) <= threshold)
    return std::nullopt;
  return std::exchange(waiting_, std::nullopt);
}

}  // namespace tavrel
