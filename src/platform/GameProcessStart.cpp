/*
 * Grants one early start at most; Started() or ProcessKilled() beforehand rules it out.
 */
#include "platform/GameProcessStart.h"

#include <utility>

namespace tavrel {

bool GameProcessStart::PlayerInput() {
  return !std::exchange(started_, true) && !killed_;
}

}  // namespace tavrel
