/*
 * Works out a tray icon's side in pixels and finds the rendering to draw at that side by binary
 * search.
 */
#include "platform/TrayIconSize.h"

#include <algorithm>

namespace tavrel {

int TrayIconPixels(int designed, int offered, int scale) {
  const int units = offered > 0 ? std::min(designed, offered) : designed;
  return units * std::max(scale, 1);
}

std::optional<std::size_t> RenderingFor(const std::vector<int>& sides, int pixels) {
  if (sides.empty())
    return std::nullopt;
  // For sides 16, 24 and 48, 20 pixels give index 1 and 64 give index 2.
  const auto larger = std::lower_bound(sides.begin(), sides.end(), pixels);
  if (larger == sides.end())
    return sides.size() - 1;
  return static_cast<std::size_t>(larger - sides.begin());
}

}  // namespace tavrel
