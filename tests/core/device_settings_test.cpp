#include "core/device_settings.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(DeviceSettings, BuiltInDefaults) {
    DeviceSettings s;
    s.macroMode = 1;
    s.buttonFunction = {40, 40, 40, 40, 40, 40, 40, 40};
    s.dpiValue = {4, 4, 4, 4};
    s.dpiEnabled = {0, 0, 0, 1};
    s.dpiLevel = 3;
    s.fireTime = 0;
    s.restoreDefaults();
    EXPECT_EQ(s.buttonFunction, (std::array<std::int32_t, 8>{1, 2, 3, 5, 4, 18, 17, 13}));
    EXPECT_EQ(s.dpiValue, (std::array<std::uint8_t, 4>{1, 2, 4, 0}));
    EXPECT_EQ(s.dpiEnabled, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
    EXPECT_EQ(s.dpiLevel, 0);
    EXPECT_EQ(s.ledMode, 0);
    EXPECT_EQ(s.pointerSpeed, 4);
    EXPECT_EQ(s.wheelSpeed, 2);
    EXPECT_EQ(s.fireTime, 50);
    EXPECT_EQ(s.wheelStatus, 0);
    EXPECT_EQ(s.macroMode, 1) << "macro mode has no default and keeps its value";
    EXPECT_EQ(dpiKnob(s, 0), 61);
    EXPECT_EQ(dpiKnob(s, 1), 67);
    EXPECT_EQ(dpiKnob(s, 2), 74);
    EXPECT_EQ(dpiKnob(s, 3), 75);
    s.dpiValue[2] = 3;
    EXPECT_EQ(dpiKnob(s, 2), 73);
}

TEST(DeviceSettings, EventCodesFollowTheKeyNumbers) {
    EXPECT_EQ(pressEventCode(1), 0xF1);
    EXPECT_EQ(pressEventCode(4), 0xF5);
    EXPECT_EQ(pressEventCode(5), 0xF4);
    EXPECT_EQ(pressEventCode(8), 0xF9);
    EXPECT_EQ(buttonOfEventCode(0xF4), 5);
    EXPECT_EQ(buttonOfEventCode(0xF7), 0) << "no button has key number 7";
    EXPECT_EQ(buttonOfEventCode(0xFA), 0);
    EXPECT_EQ(buttonOfEventCode(0x00), 0);
}

TEST(ClampToValidRanges, KeepsEveryValueInsideItsTable) {
    DeviceSettings s;
    s.buttonFunction = {1, 7, 20, 53, -4, 41, 52, 28};
    s.wheelStatus = 5;
    s.macroMode = -3;
    s.dpiLevel = 9;
    s.dpiValue = {4, 5, 255, 0};
    s.dpiEnabled = {0, 7, 0, 0};
    s.ledMode = 200;
    s.pointerSpeed = 10;
    s.wheelSpeed = 255;
    s.fireTime = 9999;
    const DeviceSettings c = clampToValidRanges(s);
    EXPECT_EQ(c.buttonFunction, (std::array<std::int32_t, 8>{1, 0, 0, 0, 0, 41, 52, 28}));
    EXPECT_EQ(c.wheelStatus, 1);
    EXPECT_EQ(c.macroMode, 0);
    EXPECT_EQ(c.dpiLevel, 1) << "level 9 is cut to 3, which is disabled";
    EXPECT_EQ(c.dpiValue, (std::array<std::uint8_t, 4>{4, 4, 4, 0}));
    EXPECT_EQ(c.dpiEnabled, (std::array<std::uint8_t, 4>{0, 1, 0, 0}));
    EXPECT_EQ(c.ledMode, 3);
    EXPECT_EQ(c.pointerSpeed, 9);
    EXPECT_EQ(c.wheelSpeed, 9);
    EXPECT_EQ(c.fireTime, 300);

    DeviceSettings defaults;
    EXPECT_EQ(clampToValidRanges(defaults), defaults) << "valid settings pass unchanged";
}

TEST(ClampToValidRanges, AllLevelsDisabledEnablesTheCurrentOne) {
    DeviceSettings s;
    s.dpiEnabled = {0, 0, 0, 0};
    s.dpiLevel = 2;
    EXPECT_EQ(clampToValidRanges(s).dpiEnabled, (std::array<std::uint8_t, 4>{0, 0, 1, 0}));
}

TEST(ClampToValidRanges, TheCurrentLevelMovesToTheNearestEnabledOneBelowFirst) {
    struct Case {
        std::array<std::uint8_t, 4> enabled;
        std::int32_t level, expected;
    };
    const Case cases[] = {
        {{1, 1, 0, 1}, 2, 1},                        // one below and one above: below
        {{1, 0, 0, 1}, 2, 3},                        // one above, two below: above
        {{1, 0, 0, 1}, 1, 0}, {{0, 0, 1, 1}, 0, 2},  // nothing below
        {{1, 1, 0, 0}, 3, 1},                        // nothing above
        {{0, 1, 0, 1}, 2, 1}, {{1, 1, 1, 1}, 2, 2},  // enabled: stays
        {{0, 0, 0, 1}, 3, 3},
    };
    for (const Case& c : cases) {
        DeviceSettings s;
        s.dpiEnabled = c.enabled;
        s.dpiLevel = c.level;
        const DeviceSettings clamped = clampToValidRanges(s);
        EXPECT_EQ(clamped.dpiLevel, c.expected) << "from level " << c.level;
        EXPECT_EQ(clamped.dpiEnabled, c.enabled);
    }
}

TEST(DeviceState, LoadFollowsDpiValuesButKeepsWhatWasSent) {
    DeviceState state;
    state.activeLedMode = 2;
    state.dpiStep = {0, 0, 0, 0, 0, -1, 1, 0};
    DeviceSettings loaded;
    loaded.dpiValue = {0, 1, 2, 3};
    loaded.ledMode = 3;
    state.load(loaded);
    EXPECT_EQ(state.activeDpiValue, loaded.dpiValue);
    EXPECT_EQ(state.activeLedMode, 2);
    EXPECT_EQ(state.dpiStep[6], 1);
}

}  // namespace
}  // namespace tarvik
