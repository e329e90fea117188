#include "core/key_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

TEST(KeyName, NamesLettersDigitsKeysAndMouseButtons) {
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {
        {65, "A"},           {90, "Z"},       {48, "0"},         {57, "9"},
        {8, "BACK"},         {13, "RETURN"},  {18, "MENU"},      {164, "LMENU"},
        {32, "SPACE"},       {47, "HELP"},    {91, "LWIN"},      {92, "RWIN"},
        {95, "SLEEP"},       {96, "NUMPAD0"}, {105, "NUMPAD9"},  {111, "DIVIDE"},
        {112, "F1"},         {123, "F12"},    {135, "F24"},      {165, "RMENU"},
        {186, ";:"},         {187, "+"},      {189, "-"},        {192, "`~"},
        {220, "\\|"},        {222, " ' "},    {240, "Left_Key"}, {241, "Right_Key"},
        {242, "Middle_Key"},
    };
    for (const Case& c : cases) {
        const auto code = static_cast<std::uint8_t>(c.code);
        EXPECT_EQ(keyName(code, UiLanguage::English), c.name) << c.code;
        EXPECT_EQ(keyName(code, UiLanguage::Chinese), c.name) << c.code;
    }
}

TEST(KeyName, CodesWithoutANameGiveTheTextOfTheLanguage) {
    for (const int code :
         {0, 7, 10, 22, 26, 58, 64, 94, 136, 143, 146, 166, 185, 193, 218, 223, 239, 243, 255}) {
        const auto c = static_cast<std::uint8_t>(code);
        EXPECT_EQ(keyName(c, UiLanguage::English), "Not Available") << code;
        EXPECT_EQ(keyName(c, UiLanguage::Chinese), "不可录制") << code;
    }
}

TEST(KeyName, EveryCodeHasText) {
    int named = 0;
    for (int code = 0; code < 256; ++code) {
        const std::string name = keyName(static_cast<std::uint8_t>(code), UiLanguage::English);
        EXPECT_FALSE(name.empty()) << code;
        named += name != "Not Available";
    }
    // 26 letters, 10 digits, 10 keypad keys, 24 function keys, 55 other named
    // codes (the mouse buttons among them) and 11 punctuation keys.
    EXPECT_EQ(named, 26 + 10 + 10 + 24 + 55 + 11);
}

}  // namespace
}  // namespace tarvik
