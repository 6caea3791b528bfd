/*
 * Looks up a channel by scanning the catalogue from the start; if an Id is repeated, the first row
 * wins.
 */
#include "core/Channels.h"

#include <algorithm>

namespace tavrel {

const TChannelRecord* FindChannel(std::int32_t id) noexcept {
  const auto rows = ChannelRows();
  const auto row =
      std::find_if(rows.begin(), rows.end(), [id](const TChannelRecord& r) { return r.Id == id; });
  return row == rows.end() ? nullptr : &*row;
}

}  // namespace tavrel
