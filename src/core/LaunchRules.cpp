/*
 * Chooses a hand-off from the channel and the markers in the address, the first matching test
 * deciding, and cuts the game address out by position.
 */
#include "core/LaunchRules.h"

#include "core/PageText.h"

namespace tavrel {

namespace {

constexpr std::size_t kGameAddressStart = 18;

}  // namespace

TLaunchRule RuleBeforeNavigate(std::int32_t channel, std::string_view url) {
  if (channel == 1)
    return Contains(url, kShortCodeMarker) ? TLaunchRule::A : TLaunchRule::None;
  if (channel == 17)
    return Contains(url, kClientMarker) ? TLaunchRule::B : TLaunchRule::None;
  // Tested before the open-mode marker, so an address holding both gives C.
  if (Contains(url, kLoadGameMarker))
    return TLaunchRule::C;
  if (Contains(url, kOpenModeMarker))
    return TLaunchRule::D;
  return TLaunchRule::None;
}

TLaunchRule RuleNavigateComplete(std::int32_t channel, std::string_view url) {
  if (channel == 1)
    return Contains(url, kShortCodeMarker) ? TLaunchRule::E : TLaunchRule::None;
  // Channel 17 has no branch here and is matched like the rest.
  return Contains(url, kLoadGameMarker) ? TLaunchRule::F : TLaunchRule::None;
}

std::string CutGameAddress(std::string_view url) {
  if (url.size() <= kGameAddressStart)
    return {};
  return std::string(url.substr(kGameAddressStart));
}

}  // namespace tavrel
