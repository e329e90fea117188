#include "core/button_function.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(ButtonFunction, DeviceValueAndDpiStepOfEveryCode) {
    struct Case {
        std::int32_t code;
        std::optional<std::uint8_t> deviceValue;
        std::int32_t dpiStep;
        Performer performer;
    };
    const Case cases[] = {
        {-1, std::nullopt, 0, Performer::Nobody},
        {0, 0, 0, Performer::Nobody},
        {1, 1, 0, Performer::Mouse},
        {5, 5, 0, Performer::Mouse},
        {6, 31, 2, Performer::Host},
        {7, std::nullopt, 0, Performer::Nobody},
        {10, std::nullopt, 0, Performer::Nobody},
        {11, 7, 0, Performer::Mouse},
        {16, 12, 0, Performer::Mouse},
        {17, 31, 1, Performer::Host},
        {18, 31, -1, Performer::Host},
        {19, 31, 0, Performer::Host},
        {20, std::nullopt, 0, Performer::Nobody},
        {21, 13, 0, Performer::Mouse},
        {25, 17, 0, Performer::Mouse},
        {26, 31, 0, Performer::Host},
        {28, 31, 0, Performer::Host},
        {40, 31, 0, Performer::Host},
        {52, 31, 0, Performer::Host},
        {53, std::nullopt, 0, Performer::Nobody},
        {1000, std::nullopt, 0, Performer::Nobody},
    };
    for (const Case& c : cases) {
        const ButtonFunctionInfo info = buttonFunctionInfo(c.code);
        EXPECT_EQ(info.deviceValue, c.deviceValue) << c.code;
        EXPECT_EQ(info.dpiStep, c.dpiStep) << c.code;
        EXPECT_EQ(info.performer, c.performer) << c.code;
    }
}

TEST(ButtonFunction, MacroCodesAddressTwelveMacros) {
    EXPECT_EQ(macroIndexOf(41), 0);
    EXPECT_EQ(macroIndexOf(52), 11);
    EXPECT_EQ(macroIndexOf(40), std::nullopt);
    EXPECT_EQ(macroIndexOf(53), std::nullopt);
}

TEST(DpiStepTarget, MovesToTheNextEnabledLevel) {
    using Levels = std::array<std::uint8_t, 4>;
    struct Case {
        const char* name;
        std::int32_t level, step;
        Levels enabled;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"up from 1, all enabled", 1, 1, {1, 1, 1, 1}, 2},
        {"up at the top stays", 3, 1, {1, 1, 1, 1}, 3},
        {"up skips disabled levels", 0, 1, {1, 0, 0, 1}, 3},
        {"up with nothing enabled above stays", 1, 1, {1, 1, 0, 0}, 1},
        {"down at level 0 stays", 0, -1, {1, 1, 1, 1}, 0},
        {"down skips disabled levels", 3, -1, {1, 0, 0, 1}, 0},
        {"cycle wraps from 3 to the first enabled", 3, 2, {1, 0, 1, 0}, 0},
        {"cycle with only the current level enabled stays", 2, 2, {0, 0, 1, 0}, 2},
        {"cycle with every level disabled ends and stays", 1, 2, {0, 0, 0, 0}, 1},
        {"no step", 2, 0, {1, 1, 1, 1}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dpiStepTarget(c.level, c.step, c.enabled), c.expected) << c.name;
    }
}

TEST(NextConfiguration, WrapsAfterFive) {
    EXPECT_EQ(nextConfiguration(3), 4);
    EXPECT_EQ(nextConfiguration(5), 1);
    EXPECT_EQ(nextConfiguration(9), 1);
}

}  // namespace
}  // namespace tarvik
