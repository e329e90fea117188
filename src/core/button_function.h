// The ButtonFunction vocabulary: what each code means, who carries it out,
// the value the mouse is given for it and its DPI step.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tarvik {

// Codes that name a function of their own (27-30 are host codes without an
// action); 1-5, 11-16 and 21-25 are carried
// out by the mouse (MouseSide).
enum class ButtonFunction : std::int32_t {
    None = 0,
    DpiCycle = 6,
    DpiUp = 17,
    DpiDown = 18,
    LedToggle = 19,
    VolumeMute = 26,
    Copy = 31,
    Paste = 32,
    SelectAll = 33,
    Undo = 34,
    CloseWindow = 35,
    OpenComputer = 36,
    LockComputer = 37,
    Calculator = 38,
    CommandPrompt = 39,
    NextConfiguration = 40,
    FirstMacro = 41,
    LastMacro = 52,
};

inline constexpr std::uint8_t HostFunction = 31;  // device value: "report presses to the host"
inline constexpr std::int32_t kMacroCodeCount = 12;

enum class Performer : std::uint8_t { Nobody, Mouse, Host };

struct ButtonFunctionInfo {
    Performer performer = Performer::Nobody;
    // Value written into the mouse; nothing for codes outside the vocabulary.
    std::optional<std::uint8_t> deviceValue;
    std::int32_t dpiStep = 0;  // 0 none, 1 up, -1 down, 2 cycle
};

// Everything the program knows about a code. Codes outside the vocabulary
// (negative, 7-10, 20, 53 and above) have no device value, DPI step 0
// and do nothing on the host. Code 0 is sent as device value 0.
ButtonFunctionInfo buttonFunctionInfo(std::int32_t code);

// Codes with a device value: 0-6, 11-19 and 21-52.
bool isKnownButtonFunction(std::int32_t code);

// The macro index a Macro code plays, if it is one.
std::optional<int> macroIndexOf(std::int32_t code);

// The level a DPI step leads to from `level`. Up and down stop at the ends;
// the cycle wraps. A step with no enabled level to go to keeps the level, and
// so does a cycle when all four levels are disabled.
std::int32_t dpiStepTarget(std::int32_t level, std::int32_t step,
                           const std::array<std::uint8_t, 4>& enabled);

// The configuration after `current` (5 or more wraps to 1).
std::int32_t nextConfiguration(std::int32_t current);

}  // namespace tarvik
