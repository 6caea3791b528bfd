// Which addresses count as web pages (the only ones the program loads for a remote page's say-so),
// and the percent-encoding of addresses.
#pragma once

#include <string>
#include <string_view>

namespace tavrel {

// An http or https address with its "//" (scheme in any case); never a script, a local file, data
// or any other scheme.
[[nodiscard]] bool IsWebAddress(std::string_view address);

// url with each byte beyond ASCII percent-encoded ("%" and two upper-case hex digits) and every
// other byte as it stands. A browser engine may read an address it is handed as Latin-1 text; a
// page's UTF-8 must reach it encoded, as the engine's own parser encodes such text in an address.
[[nodiscard]] std::string EncodeBeyondAscii(std::string_view url);

// text with each well-formed escape ("%" and two hex digits, in either case) decoded; a malformed
// one stays as it stands.
[[nodiscard]] std::string PercentDecoded(std::string_view text);

}  // namespace tavrel
