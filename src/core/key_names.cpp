#include "core/key_names.h"

#include <array>
#include <string_view>
#include <utility>

namespace tarvik {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

constexpr std::array<std::string_view, 10> kNumpadNames = {
    "NUMPAD0", "NUMPAD1", "NUMPAD2", "NUMPAD3", "NUMPAD4",
    "NUMPAD5", "NUMPAD6", "NUMPAD7", "NUMPAD8", "NUMPAD9"};

constexpr std::array<std::string_view, 24> kFunctionKeyNames = {
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

constexpr std::pair<std::uint8_t, std::string_view> kNamedCodes[] = {
    {8, "BACK"},
    {9, "TAB"},
    {12, "CLEAR"},
    {13, "RETURN"},
    {16, "SHIFT"},
    {17, "CONTROL"},
    {18, "MENU"},
    {19, "PAUSE"},
    {20, "CAPITAL"},
    {21, "KANA"},
    {23, "JUNJA"},
    {24, "FINAL"},
    {25, "HANJA"},
    {27, "ESCAPE"},
    {28, "CONVERT"},
    {29, "NONCONVERT"},
    {30, "ACCEPT"},
    {31, "MODECHANGE"},
    {32, "SPACE"},
    {33, "PRIOR"},
    {34, "NEXT"},
    {35, "END"},
    {36, "HOME"},
    {37, "LEFT"},
    {38, "UP"},
    {39, "RIGHT"},
    {40, "DOWN"},
    {41, "SELECT"},
    {42, "PRINT"},
    {43, "EXECUTE"},
    {44, "SNAPSHOT"},
    {45, "INSERT"},
    {46, "DELETE"},
    {47, "HELP"},
    {91, "LWIN"},
    {92, "RWIN"},
    {93, "APPS"},
    {95, "SLEEP"},
    {106, "MULTIPLY"},
    {107, "ADD"},
    {108, "SEPARATOR"},
    {109, "SUBTRACT"},
    {110, "DECIMAL"},
    {111, "DIVIDE"},
    {144, "NUMLOCK"},
    {145, "SCROLL"},
    {160, "LSHIFT"},
    {161, "RSHIFT"},
    {162, "LCONTROL"},
    {163, "RCONTROL"},
    {164, "LMENU"},
    {165, "RMENU"},
    // Punctuation keys show the two characters of the key.
    {186, ";:"},
    {187, "+"},
    {188, ","},
    {189, "-"},
    {190, "."},
    {191, "/?"},
    {192, "`~"},
    {219, "[{"},
    {220, "\\|"},
    {221, "]}"},
    {222, " ' "},
    {240, "Left_Key"},
    {241, "Right_Key"},
    {242, "Middle_Key"},
};

// Index: event code. An empty entry has no name.
constexpr std::array<std::string_view, 256> kKeyNames = [] {
    std::array<std::string_view, 256> names{};
    for (std::size_t i = 0; i < kLetters.size(); ++i) {
        names['A' + i] = kLetters.substr(i, 1);
    }
    for (std::size_t i = 0; i < kDigits.size(); ++i) {
        names['0' + i] = kDigits.substr(i, 1);
    }
    for (std::size_t i = 0; i < kNumpadNames.size(); ++i) {
        names[96 + i] = kNumpadNames[i];
    }
    for (std::size_t i = 0; i < kFunctionKeyNames.size(); ++i) {
        names[112 + i] = kFunctionKeyNames[i];
    }
    for (const auto& [code, name] : kNamedCodes) {
        names[code] = name;
    }
    return names;
}();

}  // namespace

std::string keyName(std::uint8_t code, UiLanguage language) {
    const std::string_view name = kKeyNames[code];
    if (!name.empty()) {
        return std::string(name);
    }
    return language == UiLanguage::English ? "Not Available" : "不可录制";
}

}  // namespace tarvik
