#include "platform/web_address.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(WebAddress, onlyHttpAndHttpsAddressesWithAHostAreOpened) {
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com", true},
        {"https://example.com/path?q=1#top", true},
        {"HTTPS://Example.com", true},
        {"https://example.com/a;b$(id)`id`|&<>'\"", true},  // one argument, never a shell
        {"https://例え.jp/", true},
        {"", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"http:example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"-https://example.com", false},
        {" https://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--help", false},
        {"https://example.com/\x7f", false},
        {"calc.exe", false},
        {"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false},
    };
    for (const auto& [address, accepted] : cases) {
        EXPECT_EQ(isWebAddress(address), accepted) << address;
    }
}

}  // namespace
}  // namespace tarvik
