/*
 * Tests an address's scheme and converts between bytes and percent escapes. It works byte by byte,
 * without the locale and without checking that the bytes form valid UTF-8.
 */
#include "platform/WebAddress.h"

#include <string>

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

}  // namespace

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

std::string EncodeBeyondAscii(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (const char c : url) {
    // Where char is signed, a byte beyond ASCII is negative; unsigned, it compares and shifts
    // correctly, so 0xC3 becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Decoded text is not read again: "%2541" becomes "%41", not "A". An escape cut off by the end
    // of the text is copied as it stands.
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

}  // namespace tavrel
