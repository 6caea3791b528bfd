// Which addresses count as web pages: the only ones the program loads for a remote page's say-so.
#pragma once

#include <string_view>

namespace tavrel {

// An http or https address with its "//" (scheme in any case); never a script, a local file, data
// or any other scheme.
[[nodiscard]] bool IsWebAddress(std::string_view address);

}  // namespace tavrel
