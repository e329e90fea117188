// The web addresses a launcher may open: http and https only.
#pragma once

#include <string_view>

namespace tarvik {

// True for "http://" or "https://" (scheme in any case) followed by a host,
// with no blank or control character anywhere. Every other address, local
// files and script schemes among them, is refused.
bool isWebAddress(std::string_view address);

}  // namespace tarvik
