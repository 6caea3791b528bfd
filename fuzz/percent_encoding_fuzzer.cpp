// The percent-encoder of launch addresses beyond ASCII on any byte sequence: what it gives the
// engine is ASCII, each byte beyond ASCII became "%" and its two upper-case hex digits and every
// other byte stands as it was; decoded, it says what the address said; encoding it again changes
// nothing.
//
// Input: the address text, as it stands.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Require.h"
#include "platform/WebAddress.h"

namespace {

// A second reading of the encoding, byte by byte, independent of the encoder's own.
bool EncodesByteByByte(const std::string& url, const std::string& encoded) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t at = 0;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      if (at >= encoded.size() || encoded[at] != c)
        return false;
      ++at;
      continue;
    }
    if (encoded.size() - at < 3 || encoded[at] != '%' || encoded[at + 1] != kHex[byte / 16] ||
        encoded[at + 2] != kHex[byte % 16])
      return false;
    at += 3;
  }
  return at == encoded.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  const std::string encoded = tavrel::EncodeBeyondAscii(url);

  bool ascii = true;
  for (const char c : encoded)
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  Require(ascii, "a byte beyond ASCII is left in the output");
  Require(EncodesByteByByte(url, encoded), "the output is not the input escaped byte by byte");
  Require(tavrel::PercentDecoded(encoded) == tavrel::PercentDecoded(url),
          "the output decodes to other bytes than the input");
  Require(tavrel::EncodeBeyondAscii(encoded) == encoded, "encoding the output changes it");
  return 0;
}
