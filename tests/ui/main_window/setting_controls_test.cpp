// The rules of the DPI levels and the fire time.
#include <gtest/gtest.h>

#include "ui/main_window/setting_controls.h"

namespace tarvik {
namespace {

struct LevelCase {
    const char* name;
    std::array<std::uint8_t, 4> enabled;
    std::int32_t current;
    int pressed;  // the enable box of this level
    std::array<std::uint8_t, 4> enabledAfter;
    std::int32_t currentAfter;
};

class DpiEnableBox : public ::testing::TestWithParam<LevelCase> {};

TEST_P(DpiEnableBox, KeepsTheCurrentLevelEnabled) {
    const LevelCase& c = GetParam();
    DeviceSettings settings;
    settings.dpiEnabled = c.enabled;
    settings.dpiLevel = c.current;
    toggleDpiLevel(settings, c.pressed);
    EXPECT_EQ(settings.dpiEnabled, c.enabledAfter);
    EXPECT_EQ(settings.dpiLevel, c.currentAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DpiEnableBox,
    ::testing::Values(
        LevelCase{"next_enabled_becomes_current", {1, 0, 1, 1}, 2, 2, {1, 0, 0, 1}, 3},
        LevelCase{"wraps_round_and_skips_disabled", {0, 1, 0, 1}, 3, 3, {0, 1, 0, 0}, 1},
        LevelCase{"last_enabled_stays", {0, 1, 0, 0}, 1, 1, {0, 1, 0, 0}, 1},
        LevelCase{"other_level_only_its_box", {1, 1, 1, 1}, 0, 2, {1, 1, 0, 1}, 0},
        LevelCase{"disabled_becomes_enabled", {1, 0, 0, 0}, 0, 3, {1, 0, 0, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DpiControls, SelectorsAndMarks) {
    DeviceSettings settings;
    settings.dpiEnabled = {1, 0, 1, 1};
    settings.dpiLevel = 0;
    selectDpiLevel(settings, 1);
    EXPECT_EQ(settings.dpiLevel, 0);
    selectDpiLevel(settings, 3);
    EXPECT_EQ(settings.dpiLevel, 3);
    chooseDpiMark(settings, 73);
    EXPECT_EQ(settings.dpiValue[2], 3);
    EXPECT_EQ(dpiKnob(settings, 2), 73);
    chooseDpiMark(settings, 60);
    EXPECT_EQ(settings.dpiValue[0], 0);
    const auto before = settings;
    chooseDpiMark(settings, 80);
    chooseDpiMark(settings, 59);
    EXPECT_EQ(settings, before);
}

TEST(FireTime, BarShareAndSteps) {
    const SkinEntry bar{100, 10, 150, 20, ""};
    DeviceSettings settings;
    struct Case {
        std::int32_t px, fireTime;
    } presses[] = {{175, 150}, {100, 0}, {249, 298}, {90, 0}, {400, 300}};
    for (const Case& c : presses) {
        setFireTimeFromBar(settings, bar, c.px);
        EXPECT_EQ(settings.fireTime, c.fireTime) << c.px;
    }
    EXPECT_EQ(fireTimeBarWidth(50, bar), 25);
    EXPECT_EQ(fireTimeBarWidth(300, bar), 150);
    EXPECT_EQ(fireTimeBarWidth(0, bar), 0);
    EXPECT_EQ(fireTimeBarWidth(1000, bar), 150);
    settings.fireTime = 300;
    stepFireTime(settings, 1);
    EXPECT_EQ(settings.fireTime, 300);
    settings.fireTime = 0;
    stepFireTime(settings, -1);
    EXPECT_EQ(settings.fireTime, 0);
}

}  // namespace
}  // namespace tarvik
