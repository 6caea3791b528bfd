#include "platform/StandInNavigation.h"

namespace tavrel {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Undoes the page script's encodeURIComponent; a malformed escape stays as it stands.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::string WithQuery(std::string_view address, std::string_view query) {
  const std::size_t hash = address.find('#');
  const std::string_view fragment =
      hash == std::string_view::npos ? std::string_view{} : address.substr(hash);
  std::string_view rest = address.substr(0, hash);
  rest = rest.substr(0, rest.find('?'));
  std::string out(rest);
  out += '?';
  out += query;
  out += fragment;
  return out;
}

std::optional<TStandInNavigation> ReadStandIn(std::string_view uri) {
  if (!uri.starts_with(kStandInAddress))
    return std::nullopt;
  std::string_view rest = uri.substr(kStandInAddress.size());
  const std::size_t hash = rest.find('#');
  if (hash == std::string_view::npos)
    return std::nullopt;
  std::string_view query = rest.substr(0, hash);
  const std::string_view fragment = rest.substr(hash + 1);
  if (fragment.size() < 2)
    return std::nullopt;
  const char how = fragment[0];
  const char where = fragment[1];
  if ((how != kStandInFormGet && how != kStandInAsIs) ||
      (where != kStandInTopFrame && where != kStandInElsewhere)) {
    return std::nullopt;
  }
  // The stand-in has no path: anything before the query means the page made it up itself.
  if (!query.empty() && query.front() != '?')
    return std::nullopt;
  if (!query.empty())
    query.remove_prefix(1);
  TStandInNavigation navigation;
  navigation.Address = PercentDecoded(fragment.substr(2));
  if (how == kStandInFormGet)
    navigation.Address = WithQuery(navigation.Address, query);
  navigation.TopFrame = where == kStandInTopFrame;
  return navigation;
}

}  // namespace tavrel
