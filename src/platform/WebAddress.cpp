#include "platform/WebAddress.h"

#include <string>

namespace tavrel {

bool IsWebAddress(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos)
    return false;
  std::string scheme;
  for (char c : address.substr(0, colon)) {
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return (scheme == "http" || scheme == "https") && address.substr(colon).starts_with("://");
}

}  // namespace tavrel
