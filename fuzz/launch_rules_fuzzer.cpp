// The launch rules on any address text and channel: the rule chosen and the cut of the game
// address agree with a plain reading of the rules, for every byte sequence.
//
// Input: the channel as decimal text on the first line, the address text after it (the whole
// input is the address text, for channel 121, when the first line is not a number).
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "Require.h"
#include "core/GameForm.h"
#include "core/LaunchRules.h"
#include "core/PageText.h"

namespace {

using tavrel::TLaunchRule;

// A second way to find a marker, independent of the one the rules use.
bool Holds(std::string_view text, std::string_view marker) {
  return std::search(text.begin(), text.end(), marker.begin(), marker.end()) != text.end();
}

TLaunchRule ExpectedBefore(std::int32_t channel, std::string_view url) {
  if (channel == 1)
    return Holds(url, "qlnx") ? TLaunchRule::A : TLaunchRule::None;
  if (channel == 17)
    return Holds(url, "client=pc") ? TLaunchRule::B : TLaunchRule::None;
  if (Holds(url, "lient://loadgame|"))
    return TLaunchRule::C;
  return Holds(url, "openmode=1") ? TLaunchRule::D : TLaunchRule::None;
}

TLaunchRule ExpectedComplete(std::int32_t channel, std::string_view url) {
  if (channel == 1)
    return Holds(url, "qlnx") ? TLaunchRule::E : TLaunchRule::None;
  return Holds(url, "lient://loadgame|") ? TLaunchRule::F : TLaunchRule::None;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::int32_t channel = 121;
  std::string_view url = input;
  if (const auto newline = input.find('\n'); newline != std::string_view::npos) {
    const auto first = input.substr(0, newline);
    const auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), channel);
    if (ec == std::errc{} && end == first.data() + first.size())
      url = input.substr(newline + 1);
    else
      channel = 121;
  }

  Require(tavrel::RuleBeforeNavigate(channel, url) == ExpectedBefore(channel, url),
          "the rule before a navigation");
  Require(tavrel::RuleNavigateComplete(channel, url) == ExpectedComplete(channel, url),
          "the rule after a navigation");

  // The game address is everything after the 18th byte, unaltered; shorter texts give nothing.
  const std::string game = tavrel::CutGameAddress(url);
  if (url.size() < 19) {
    Require(game.empty(), "a game address cut from fewer than 19 bytes");
  } else {
    Require(game.size() == url.size() - 18, "the length of the game address");
    Require(std::memcmp(game.data(), url.data() + 18, game.size()) == 0,
            "the bytes of the game address");
  }

  // The game window reads its option words from the address it is given.
  for (const std::string_view text : {url, std::string_view{game}}) {
    Require(tavrel::Contains(text, tavrel::kWindowSizeMaxOption) == Holds(text, "windowsize=max"),
            "the window-size option word");
    Require(tavrel::Contains(text, tavrel::kTitleModeHideOption) == Holds(text, "titlemode=hide"),
            "the title-mode option word");
  }
  return 0;
}
