// Navigations the engine cannot make. A page may launch with an address the engine refuses as
// invalid (a load-game address, say): a GET form into it, a window opened on it, a frame sent to
// it. The backend's page script makes a navigation to a stand-in address in its place, which the
// browser never loads: it carries the address the page meant, and reads back as that address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The stand-in's fixed part. A reserved domain: nothing is ever loaded from it.
inline constexpr std::string_view kStandInAddress = "http://launch.tavrel.invalid/";

// What the stand-in's fragment begins with: how the address is built, then where the page's own
// navigation would have gone.
inline constexpr char kStandInFormGet = 'g';  // the stand-in's query is the form's data
inline constexpr char kStandInAsIs = 'a';     // the address stands as it is
inline constexpr char kStandInTopFrame = '1';
inline constexpr char kStandInElsewhere = '0';

struct TStandInNavigation {
  std::string Address;    // the address the page meant, as its text
  bool TopFrame = false;  // the page's navigation would have loaded it into the top frame
};

// The navigation that the stand-in uri stands for; nothing when uri is no stand-in.
[[nodiscard]] std::optional<TStandInNavigation> ReadStandIn(std::string_view uri);

// address with its query replaced by query, as a GET form puts its data into its action: the
// query runs from the first "?" to the fragment, which stays.
[[nodiscard]] std::string WithQuery(std::string_view address, std::string_view query);

}  // namespace tavrel
