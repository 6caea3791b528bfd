// How big a tray icon is drawn where the tray sets the size: an XEmbed tray gives its icons a
// socket and says nothing else, and the program picks the picture that fills it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace tavrel {

// The side in screen pixels of a square icon designed `designed` units wide in a tray that gives
// it `offered` units, on a screen of `scale` pixels a unit: the designed size, shrunk to what the
// tray offers where that is less, never grown past it (a tray one unit taller than the icon keeps
// the icon as drawn). A tray that offers nothing yet leaves the designed size.
[[nodiscard]] int TrayIconPixels(int designed, int offered, int scale);

// Of the renderings of a square picture whose sides are `sides` (ascending), the one to draw at
// `pixels`: that size, else the smallest larger one (shrunk to it, which keeps it sharper than an
// enlargement), else the largest. Nothing where there is no rendering.
[[nodiscard]] std::optional<std::size_t> RenderingFor(const std::vector<int>& sides, int pixels);

}  // namespace tavrel
