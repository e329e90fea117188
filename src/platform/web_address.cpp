#include "platform/web_address.h"

#include <algorithm>
#include <array>

#include "core/text.h"

namespace tarvik {

namespace {

constexpr std::array<std::string_view, 2> kSchemes = {"http://", "https://"};

bool isBlankOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
}

}  // namespace

bool isWebAddress(std::string_view address) {
    if (std::any_of(address.begin(), address.end(), isBlankOrControl)) {
        return false;
    }
    for (const std::string_view scheme : kSchemes) {
        if (address.size() > scheme.size() &&
            equalsIgnoreCase(address.substr(0, scheme.size()), scheme)) {
            const char first = address[scheme.size()];
            return first != '/' && first != '?' && first != '#';
        }
    }
    return false;
}

}  // namespace tarvik
