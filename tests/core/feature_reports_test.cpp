#include "core/feature_reports.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

std::string hex(const FeatureReport& report) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : report) {
        if (!text.empty()) {
            text += ' ';
        }
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

TEST(FeatureReports, ButtonReportsOfTheDefaultConfiguration) {
    const DeviceSettings defaults;
    const char* expected[] = {
        "07 10 01 01 00 00 00 00 00", "07 10 02 02 00 00 00 00 00", "07 10 03 03 00 00 00 00 00",
        "07 10 05 05 00 00 00 00 00", "07 10 04 04 00 00 00 00 00", "07 10 06 1F 00 00 00 00 00",
        "07 10 08 1F 00 00 00 00 00", "07 10 09 09 00 00 00 00 00",
    };
    for (int b = 1; b <= kButtonCount; ++b) {
        const auto report = buttonFunctionReport(b, defaults.buttonFunction[b - 1], 9);
        ASSERT_TRUE(report) << b;
        EXPECT_EQ(hex(*report), expected[b - 1]) << b;
    }
    EXPECT_EQ(hex(*buttonFunctionReport(8, 40, 8)), "07 10 09 1F 00 00 00 00");
    EXPECT_FALSE(buttonFunctionReport(3, 53, 9)) << "a code without device value is not sent";
    EXPECT_FALSE(buttonFunctionReport(3, -2, 9));
}

TEST(FeatureReports, OtherReports) {
    struct Case {
        const char* name;
        FeatureReport report;
        const char* expected;
    };
    const Case cases[] = {
        {"wheel status 1", wheelStatusReport(1, 8), "07 11 01 00 00 00 00 00"},
        {"dpi level 2, value 4, LED 3", dpiLevelReport(2, 4, 3, 8), "07 09 02 C3 00 00 00 00"},
        {"dpi value 0, LED 0", dpiLevelReport(0, 0, 0, 8), "07 09 00 80 00 00 00 00"},
        {"fire time 50", fireTimeReport(50, 8), "07 12 06 00 00 00 00 00"},
        {"fire time 300", fireTimeReport(300, 8), "07 12 25 00 00 00 00 00"},
        {"fire time 7", fireTimeReport(7, 8), "07 12 00 00 00 00 00 00"},
        {"shutdown", shutdownReport(9), "07 20 00 00 00 00 00 00 00"},
        {"reports are never shorter than 8 bytes", shutdownReport(2), "07 20 00 00 00 00 00 00"},
        {"longer reports are zero beyond byte 7", wheelStatusReport(0, 12),
         "07 11 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(c.report), c.expected) << c.name;
    }
}

TEST(FeatureReports, SendStepUsesTheActiveValues) {
    DeviceState state;
    state.settings.dpiLevel = 2;
    state.settings.dpiValue = {0, 0, 0, 0};  // edited, not yet sent
    state.activeDpiValue = {1, 2, 4, 0};
    state.activeLedMode = 3;
    EXPECT_EQ(hex(activeDpiLevelReport(state, 8)), "07 09 02 C3 00 00 00 00");
}

TEST(DesktopSettings, PointerSpeedAndWheelLines) {
    const int speeds[] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 18};
    for (int p = 0; p <= 10; ++p) {
        EXPECT_EQ(pointerSpeedSetting(static_cast<std::uint8_t>(p)), speeds[p]) << p;
    }
    EXPECT_EQ(wheelScrollLines(2), 3);
    EXPECT_EQ(wheelScrollLines(255), 0);
}

}  // namespace
}  // namespace tarvik
