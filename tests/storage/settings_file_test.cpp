#include "storage/settings_file.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(InitSection, CurConfigAndLanguage) {
    struct Case {
        const char* name;
        const char* file;
        int curConfig;
        UiLanguage language;
    };
    const Case cases[] = {
        {"lower-case names and blanks", "[init]\ncurconfig = 3\nver_sel = 1\n", 3,
         UiLanguage::English},
        {"missing file or keys: configuration 1, Chinese", "", 1, UiLanguage::Chinese},
        {"VER_SEL 256 has low byte 0", "[Init]\nCurConfig=5\nVER_SEL=256\n", 5,
         UiLanguage::Chinese},
        {"VER_SEL 2 is English", "[Init]\nCurConfig=2\nVER_SEL=2\n", 2, UiLanguage::English},
        {"CurConfig 12345 reads 1234, outside 1..5", "[Init]\nCurConfig=12345\n", 1,
         UiLanguage::Chinese},
        {"CurConfig 0", "[Init]\nCurConfig=0\n", 1, UiLanguage::Chinese},
        {"CurConfig 6", "[Init]\nCurConfig=6\n", 1, UiLanguage::Chinese},
        {"CurConfig with trailing letters", "[Init]\nCurConfig=4th\n", 4, UiLanguage::Chinese},
    };
    for (const Case& c : cases) {
        const IniDocument doc = IniDocument::parse(c.file);
        EXPECT_EQ(readCurConfig(doc), c.curConfig) << c.name;
        EXPECT_EQ(languageOf(readStoredLanguageValue(doc)), c.language) << c.name;
    }
}

TEST(InitSection, WritingCurConfigAppendsInitAtTheEnd) {
    IniDocument doc = IniDocument::parse("[Config1]\r\nK1=1\r\n");
    writeCurConfig(doc, 2);
    writeUiLanguage(doc, UiLanguage::Chinese);
    EXPECT_EQ(doc.serialize(), "[Config1]\r\nK1=1\r\n[Init]\r\nCurConfig=2\r\nVER_SEL=0\r\n");
}

TEST(ConfigurationSection, ReadsNumbersAsTheFileHoldsThem) {
    const IniDocument doc = IniDocument::parse(
        "[Config2]\n"
        "K1=1\nK2=31\nK3=-7\nK7=\"41\"\nK8=41\n"
        "DPI_LEVEL=2\nWHEEL_STATUS=1\nMACRO_MODE2=1\n"
        "DPI_SET1=260\nDPI_SET_EN1=0\nDPI_SET2=3\nDPI_SET_EN2=7\n"
        "LED_STATUS=2\nDPI_SPEED=9\nWHEEL_SPEED=300\nFIRE_TIME=12345\n");
    const auto raw = readRawConfiguration(doc, "Config2");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->buttonFunction, (std::array<std::int32_t, 8>{1, 31, -7, 0, 0, 0, 41, 41}))
        << "a hand-edited value in quotes reads as the number inside";
    EXPECT_EQ(raw->dpiLevel, 2);
    EXPECT_EQ(raw->wheelStatus, 1);
    EXPECT_EQ(raw->macroMode, 1);
    EXPECT_EQ(raw->dpiValue, (std::array<std::uint8_t, 4>{4, 3, 0, 0}))
        << "260 keeps its low 8 bits";
    EXPECT_EQ(raw->dpiEnabled, (std::array<std::uint8_t, 4>{0, 1, 0, 0}));
    EXPECT_EQ(dpiKnob(*raw, 0), 64);
    EXPECT_EQ(dpiKnob(*raw, 1), 68);
    EXPECT_EQ(raw->ledMode, 2);
    EXPECT_EQ(raw->pointerSpeed, 9);
    EXPECT_EQ(raw->wheelSpeed, 44);
    EXPECT_EQ(raw->fireTime, 1234) << "a value is cut to four characters before parsing";

    const DeviceSettings used = readConfiguration(doc, "Config2");
    EXPECT_EQ(used.buttonFunction[2], 0) << "an unknown code does nothing";
    EXPECT_EQ(used.wheelSpeed, 9);
    EXPECT_EQ(used.fireTime, 300);
}

TEST(ConfigurationSection, MissingSectionGivesTheBuiltInDefaults) {
    const IniDocument doc = IniDocument::parse("[Config1]\nK1=2\n");
    EXPECT_FALSE(readRawConfiguration(doc, "Config4"));
    EXPECT_EQ(readConfiguration(doc, "Config4"), DeviceSettings{});
}

TEST(ConfigurationSection, NoEnabledLevelKeepsTheCurrentOneEnabled) {
    const IniDocument doc = IniDocument::parse("[Config1]\nK1=1\nDPI_LEVEL=2\n");
    EXPECT_EQ(readRawConfiguration(doc, "Config1")->dpiEnabled,
              (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(readConfiguration(doc, "Config1").dpiEnabled,
              (std::array<std::uint8_t, 4>{0, 0, 1, 0}));
}

TEST(ConfigurationSection, NewSectionListsKeysInOrderAndReadsBack) {
    DeviceSettings s;
    s.buttonFunction = {1, 2, 3, 40, 41, 6, 19, 26};
    s.dpiLevel = 3;
    s.macroMode = 1;
    s.dpiValue = {0, 1, 3, 4};
    s.dpiEnabled = {1, 0, 1, 1};
    s.ledMode = 2;
    s.pointerSpeed = 7;
    s.wheelSpeed = 0;
    s.fireTime = 120;
    IniDocument doc;
    writeConfiguration(doc, "Config7", s);
    EXPECT_EQ(doc.serialize(),
              "[Config7]\r\nK1=1\r\nK2=2\r\nK3=3\r\nK4=40\r\nK5=41\r\nK6=6\r\nK7=19\r\nK8=26\r\n"
              "DPI_LEVEL=3\r\nWHEEL_STATUS=0\r\nMACRO_MODE2=1\r\n"
              "DPI_SET1=0\r\nDPI_SET_EN1=1\r\nDPI_SET2=1\r\nDPI_SET_EN2=0\r\n"
              "DPI_SET3=3\r\nDPI_SET_EN3=1\r\nDPI_SET4=4\r\nDPI_SET_EN4=1\r\n"
              "LED_STATUS=2\r\nDPI_SPEED=7\r\nWHEEL_SPEED=0\r\nFIRE_TIME=120\r\n");
    EXPECT_EQ(readConfiguration(doc, "Config7"), s);
}

// Every field with a value of its own: a key written for one field and read
// into another would show. The four flags can only be told apart one by one.
TEST(ConfigurationSection, WriterAndReaderAgreeOnEveryField) {
    for (int on = 0; on < kDpiLevelCount; ++on) {
        DeviceSettings s;
        s.buttonFunction = {11, 12, 13, 14, 15, 16, 17, 18};
        s.wheelStatus = 21;
        s.macroMode = 22;
        s.dpiLevel = 23;
        s.dpiValue = {31, 32, 33, 34};
        s.dpiEnabled = {0, 0, 0, 0};
        s.dpiEnabled[on] = 1;
        s.ledMode = 41;
        s.pointerSpeed = 42;
        s.wheelSpeed = 43;
        s.fireTime = 4444;
        IniDocument doc;
        writeConfiguration(doc, "Config7", s);
        EXPECT_EQ(readRawConfiguration(doc, "Config7"), s) << "level " << on << " enabled";
    }
}

TEST(ConfigurationSection, FactorySectionNames) {
    EXPECT_EQ(factorySection(5, 1), "CfgReset_EN5");
    EXPECT_EQ(factorySection(5, 0), "CfgReset5");
    EXPECT_EQ(factorySection(5, 257), "CfgReset5") << "only the stored value 1 is English here";
    EXPECT_EQ(factorySection(3, 1), "CfgReset3");
}

}  // namespace
}  // namespace tarvik
