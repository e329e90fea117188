#include "core/configuration_fields.h"

#include <gtest/gtest.h>

#include "core/configuration_rules.h"

namespace tarvik {
namespace {

TEST(ConfigurationJson, ListsTheMembersInRecordOrder) {
    DeviceSettings s;
    s.buttonFunction = {1, 2, 3, 41, 42, 6, 19, 40};
    s.wheelStatus = 1;
    s.macroMode = 1;
    s.dpiLevel = 2;
    s.dpiValue = {0, 1, 3, 4};
    s.dpiEnabled = {1, 0, 1, 1};
    s.ledMode = 3;
    s.pointerSpeed = 9;
    s.wheelSpeed = 5;
    s.fireTime = 300;
    EXPECT_EQ(configurationJson(4, s),
              "{\"config\":4,\"buttonFunction\":[1,2,3,41,42,6,19,40],\"wheelStatus\":1,"
              "\"macroMode\":1,\"dpiLevel\":2,\"dpiValue\":[0,1,3,4],\"dpiEnabled\":[1,0,1,1],"
              "\"ledMode\":3,\"pointerSpeed\":9,\"wheelSpeed\":5,\"fireTime\":300}");
}

TEST(ConfigurationAssignment, TakesKnownKeysWithinTheirRanges) {
    struct Case {
        const char* assignment;
        const char* refusal;  // nullptr when taken
    };
    const Case cases[] = {
        {"dpi_set3=3", nullptr},
        {"DPI_SET3=5", "DPI_SET3 must be 0 to 4, not 5"},
        {"K8=42", nullptr},  // two stored macros: 41 and 42
        {"K8=43",
         "K8 must be a button function (1-6, 11-19, 21-26, 31-40, or 41 + a stored "
         "macro), not 43"},
        {"FIRE_TIME=-1", "FIRE_TIME must be 0 to 300, not -1"},
        {"FIRE_TIME=007", "FIRE_TIME: \"007\" is not a number"},
        {"=1", "unknown key \"\""},
        {"K9=1", "unknown key \"K9\""},
        {"K1", "\"K1\" is not KEY=VALUE"},
    };
    for (const Case& c : cases) {
        DeviceSettings s;
        const auto refusal = applyConfigurationAssignment(s, c.assignment, 2);
        if (c.refusal) {
            EXPECT_EQ(refusal, std::string(c.refusal));
            EXPECT_EQ(s, DeviceSettings{}) << c.assignment;
        } else {
            EXPECT_EQ(refusal, std::nullopt) << *refusal;
            EXPECT_NE(s, DeviceSettings{}) << c.assignment;
        }
    }
}

TEST(ConfigurationRules, NameTheFirstRuleBroken) {
    DeviceSettings s;
    EXPECT_EQ(brokenConfigurationRule(s), std::nullopt);
    s.dpiEnabled = {1, 1, 0, 1};
    s.dpiLevel = 2;
    EXPECT_EQ(brokenConfigurationRule(s), "DPI_LEVEL 2 is not an enabled level");
    s.dpiLevel = 7;
    EXPECT_EQ(brokenConfigurationRule(s), "DPI_LEVEL 7 is not an enabled level");
    s.dpiEnabled = {0, 0, 0, 0};
    EXPECT_EQ(brokenConfigurationRule(s), "at least one DPI level must stay enabled");
    s.buttonFunction[0] = 2;
    EXPECT_EQ(brokenConfigurationRule(s), "no button would keep the left click (code 1)");
    EXPECT_TRUE(keepLeftClick(s));
    EXPECT_EQ(s.buttonFunction[0], 1);
    EXPECT_FALSE(keepLeftClick(s));
}

TEST(ConfigurationRules, AssignableButtonCodes) {
    for (std::int32_t code = -1; code <= 53; ++code) {
        const bool popup = (code >= 1 && code <= 6) || (code >= 11 && code <= 19) ||
                           (code >= 21 && code <= 26) || (code >= 31 && code <= 40);
        EXPECT_EQ(assignableButtonCode(code, 0), popup) << code;
        EXPECT_EQ(assignableButtonCode(code, 3), popup || (code >= 41 && code <= 43)) << code;
    }
}

}  // namespace
}  // namespace tarvik
