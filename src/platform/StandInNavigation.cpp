#include "platform/StandInNavigation.h"

#include "platform/WebAddress.h"

namespace tavrel {
namespace {

// Compares every character whatever the first difference, so the time taken tells nothing of the
// key.
bool SameKey(std::string_view given, std::string_view key) {
  if (given.size() != key.size())
    return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < key.size(); ++i)
    difference |= static_cast<unsigned>(static_cast<unsigned char>(given[i]) ^
                                        static_cast<unsigned char>(key[i]));
  return difference == 0;
}

}  // namespace

std::string StandInKey(std::string_view random_bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Each byte gives two digits, so 16 bytes fill the key and further ones are ignored. ReadStandIn
  // refuses every address when the key is empty.
  if (random_bytes.size() * 2 < kStandInKeyLength)
    return {};
  std::string key;
  for (std::size_t i = 0; key.size() < kStandInKeyLength; ++i) {
    const auto byte = static_cast<unsigned char>(random_bytes[i]);
    key += kHex[byte >> 4];
    key += kHex[byte & 0x0F];
  }
  return key;
}

bool IsStandIn(std::string_view uri) {
  // The closing slash is dropped so that the host also matches with a port, a query or nothing
  // behind it. The character after it must then end the host, or a longer host name that begins
  // alike would match.
  const std::string_view host = kStandInAddress.substr(0, kStandInAddress.size() - 1);
  if (!uri.starts_with(host))
    return false;
  const std::string_view rest = uri.substr(host.size());
  return rest.empty() || rest.front() == '/' || rest.front() == ':' || rest.front() == '?' ||
         rest.front() == '#';
}

bool StandInMayLoad(std::string_view address) {
  return IsWebAddress(address);
}

std::string WithQuery(std::string_view address, std::string_view query) {
  const std::size_t hash = address.find('#');
  const std::string_view fragment =
      hash == std::string_view::npos ? std::string_view{} : address.substr(hash);
  std::string_view rest = address.substr(0, hash);
  // The fragment is split off first, so a "?" inside it is not taken for the query: "a?x#b?c" with
  // the query "y" gives "a?y#b?c".
  rest = rest.substr(0, rest.find('?'));
  std::string out(rest);
  out += '?';
  out += query;
  out += fragment;
  return out;
}

std::optional<TStandInNavigation> ReadStandIn(std::string_view uri, std::string_view key) {
  if (key.empty() || !uri.starts_with(kStandInAddress))
    return std::nullopt;
  std::string_view rest = uri.substr(kStandInAddress.size());
  const std::size_t hash = rest.find('#');
  if (hash == std::string_view::npos)
    return std::nullopt;
  std::string_view query = rest.substr(0, hash);
  std::string_view fragment = rest.substr(hash + 1);
  // The two extra characters keep the reads of fragment[0] and fragment[1] in range; the address
  // after them may be empty.
  if (fragment.size() < key.size() + 2 || !SameKey(fragment.substr(0, key.size()), key))
    return std::nullopt;
  fragment.remove_prefix(key.size());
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
