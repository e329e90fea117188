#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarvik {
namespace {

TEST(ParseWinInt, FollowsTheCLibraryRules) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"  \t 42", 42},
        {"-5", -5},
        {"+7", 7},
        {"- 5", 0},
        {"--5", 0},
        {"0012", 12},
        {"1 2", 1},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseWinInt(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(EqualsIgnoreCase, FoldsAsciiLettersOnly) {
    EXPECT_TRUE(equalsIgnoreCase("CurConfig", "curconfig"));
    EXPECT_TRUE(equalsIgnoreCase("DPI_SET_EN1", "dpi_set_en1"));
    EXPECT_FALSE(equalsIgnoreCase("Config1", "Config10"));
    EXPECT_FALSE(equalsIgnoreCase("[", "{"));  // 0x5B vs 0x7B differ by the case bit
    EXPECT_TRUE(equalsIgnoreCase("宏", "宏"));
}

TEST(Utf16Conversion, RoundTripsTextAndLoneSurrogates) {
    const std::u16string samples[] = {u"Go", u"宏编程", u"\U0001F5B1 mouse",
                                      std::u16string(1, char16_t{0xD800}) + u"x",
                                      std::u16string(1, char16_t{0xDC00})};
    for (const auto& sample : samples) {
        EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(sample)), sample);
    }
    EXPECT_EQ(utf16ToUtf8(u"宏"), "\xE5\xAE\x8F");
}

TEST(TruncateToUtf16Units, CountsUnitsAndNeverSplitsACharacter) {
    EXPECT_EQ(truncateToUtf16Units("12345", 4), "1234");
    EXPECT_EQ(truncateToUtf16Units("宏编程", 2), "宏编");
    EXPECT_EQ(truncateToUtf16Units("a\U0001F5B1b", 2), "a");  // the emoji needs two units
    EXPECT_EQ(truncateToUtf16Units("a\U0001F5B1b", 3), "a\U0001F5B1");
    EXPECT_EQ(truncateToUtf16Units("abc", 0), "");
    // A pair of surrogates, each in its three-byte form, is one character.
    const std::string pair = "\xED\xA0\xBD\xED\xB6\xB1";
    EXPECT_EQ(truncateToUtf16Units("a" + pair + "b", 2), "a");
    EXPECT_EQ(truncateToUtf16Units("a" + pair + "b", 3), "a" + pair);
    EXPECT_EQ(truncateToUtf16Units("a\xED\xA0\xBD"
                                   "b",
                                   2),
              "a\xED\xA0\xBD")
        << "a lone surrogate counts as one unit";
}

}  // namespace
}  // namespace tarvik
