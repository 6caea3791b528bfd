// Navigations the engine cannot make. A page may launch with an address the engine refuses as
// invalid (a load-game address, say): a GET form into it, a window opened on it, a frame sent to
// it. The backend's launch script makes a navigation to a stand-in address in its place, which the
// browser never loads: it carries the address the page meant, and reads back as that address.
// Pages can navigate to any address they like, so a stand-in counts only when it carries the key
// the launch script was given and the page cannot read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The stand-in's fixed part. A reserved domain: nothing is ever loaded from it.
inline constexpr std::string_view kStandInAddress = "http://launch.tavrel.invalid/";

// The stand-in's fragment: the key, how the address is built, where the page's own navigation
// would have gone, then the address percent-encoded.
inline constexpr std::size_t kStandInKeyLength = 32;
inline constexpr char kStandInFormGet = 'g';  // the stand-in's query is the form's data
inline constexpr char kStandInAsIs = 'a';     // the address stands as it is
// The launch script moved the top frame itself, so the engine agreed that the page's frame may.
inline constexpr char kStandInTopFrame = '1';
inline constexpr char kStandInElsewhere = '0';

struct TStandInNavigation {
  std::string Address;    // the address the page meant, as its text
  bool TopFrame = false;  // the page's navigation would have loaded it into the top frame
};

// A key for one run: kStandInKeyLength hex digits of the given random bytes (at least half as
// many); empty with fewer bytes.
[[nodiscard]] std::string StandInKey(std::string_view random_bytes);

// Whether uri is on the stand-in's host at all. The browser loads no such address, whoever made it.
[[nodiscard]] bool IsStandIn(std::string_view uri);

// The navigation that the stand-in uri stands for; nothing when uri is no stand-in, or one
// without key (made up by a page) or with an empty key.
[[nodiscard]] std::optional<TStandInNavigation> ReadStandIn(std::string_view uri,
                                                            std::string_view key);

// Whether the address a stand-in carried, which no launch rule took, may be loaded in its place:
// a web page only. A script, a local file, data or any other scheme never loads from a stand-in.
[[nodiscard]] bool StandInMayLoad(std::string_view address);

// address with its query replaced by query, as a GET form puts its data into its action: the
// query runs from the first "?" to the fragment, which stays.
[[nodiscard]] std::string WithQuery(std::string_view address, std::string_view query);

}  // namespace tavrel
