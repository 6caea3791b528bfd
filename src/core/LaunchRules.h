// Which hand-off a navigation of the login page triggers, by channel and address text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

enum class TLaunchRule {
  None,
  A,  // channel 1, short code, before the navigation starts: request data passed on
  B,  // channel 17, client form, before it starts
  C,  // load-game form, before it starts: request data passed on
  D,  // open-mode form, before it starts
  E,  // channel 1, short code, after the navigation completed
  F,  // load-game form, after the navigation completed
};

inline constexpr std::string_view kShortCodeMarker = "qlnx";
inline constexpr std::string_view kClientMarker = "client=pc";
inline constexpr std::string_view kLoadGameMarker = "lient://loadgame|";
inline constexpr std::string_view kOpenModeMarker = "openmode=1";

// Markers are matched byte for byte, case-sensitively, anywhere in the address text.
[[nodiscard]] TLaunchRule RuleBeforeNavigate(std::int32_t channel, std::string_view url);
[[nodiscard]] TLaunchRule RuleNavigateComplete(std::int32_t channel, std::string_view url);

// A load-game address holds one character and the marker before the game address, so the game
// address starts at the 19th character wherever the marker stands; shorter texts give nothing.
[[nodiscard]] std::string CutGameAddress(std::string_view url);

}  // namespace tavrel
