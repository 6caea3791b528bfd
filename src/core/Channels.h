// The channel catalogue: one compiled-in row per partner channel.
// The rows are generated at build time from a tab-separated file (see tools/channelgen.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavrel {

// In the order of the launcher's link buttons, left to right.
enum TLinkKind : int { lkOfficialSite = 0, lkRecharge = 1, lkService = 2, lkForum = 3 };

enum TLinkOpenMethod : int {
  omScript,    // window.open in the launcher's page
  omShell,     // the desktop's default handler
  omLauncher,  // the launcher's own browser
};

struct TLinkTarget {
  std::string_view Address;
  TLinkOpenMethod Method;
};

struct TChannelRecord {
  std::int32_t Id;
  std::string_view LoginAddress;
  bool AppendMachineId;
  std::string_view CaptionOverride;
  std::array<TLinkTarget, 4> Links;  // indexed by TLinkKind
};

// The row whose Id equals id exactly, or nullptr.
[[nodiscard]] const TChannelRecord* FindChannel(std::int32_t id) noexcept;

// Every row, in the order of the source file.
[[nodiscard]] std::span<const TChannelRecord> ChannelRows() noexcept;

// The channel this program was built for (TAVREL_CHANNEL_ID).
extern const std::int32_t kBuildChannelId;

}  // namespace tavrel
