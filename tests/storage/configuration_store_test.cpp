#include "storage/configuration_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/profile_file.h"
#include "storage/settings_file.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

std::string section(int n, const DeviceSettings& s) {
    IniDocument doc;
    writeConfiguration(doc, configurationSection(n), s);
    return doc.serialize();
}

class ConfigurationStoreTest : public ::testing::Test {
  protected:
    void writeSettings(const std::string& text) {
        ASSERT_TRUE(replaceFileAtomically(settingsPath, text));
    }
    IniDocument settingsOnDisk() const { return loadIniFileOrEmpty(settingsPath); }

    TempFolder folder;
    fs::path settingsPath = folder.path() / "config.ini";
    ConfigurationStore store{settingsPath};
};

DeviceSettings withFireTime(std::int32_t fireTime, std::uint8_t led = 0) {
    DeviceSettings s;
    s.fireTime = fireTime;
    s.ledMode = led;
    return s;
}

TEST_F(ConfigurationStoreTest, LoadReadsTheCurrentConfiguration) {
    writeSettings("[Init]\r\nCurConfig=3\r\nVER_SEL=1\r\n" + section(3, withFireTime(80)));
    store.load();
    EXPECT_EQ(store.curConfig(), 3);
    EXPECT_EQ(store.language(), UiLanguage::English);
    EXPECT_EQ(store.state().settings.fireTime, 80);
}

TEST_F(ConfigurationStoreTest, WithoutASettingsFileStartsOnDefaults) {
    store.load();
    EXPECT_EQ(store.curConfig(), 1);
    EXPECT_EQ(store.language(), UiLanguage::Chinese);
    EXPECT_EQ(store.state().settings, DeviceSettings{});
    EXPECT_FALSE(fs::exists(settingsPath)) << "reading writes nothing";
}

TEST_F(ConfigurationStoreTest, AnUnreadableSettingsFileChangesNothingInMemory) {
    writeSettings("[Init]\r\nCurConfig=3\r\n" + section(3, withFireTime(80)));
    ASSERT_EQ(store.load(), FileState::Loaded);
    fs::remove(settingsPath);
    fs::create_directory(settingsPath);  // there, but not a file to read

    store.state().settings.ledMode = 2;
    const DeviceSettings before = store.state().settings;
    EXPECT_EQ(store.load(), FileState::Unreadable);
    EXPECT_EQ(store.curConfig(), 3);
    EXPECT_EQ(store.state().settings, before);
    EXPECT_FALSE(store.storeCurrentConfiguration());
    EXPECT_TRUE(fs::is_directory(settingsPath));
}

TEST_F(ConfigurationStoreTest, ASettingsFileBeyondAnyRealSizeIsRefusedUnread) {
    writeSettings("[Init]\r\nCurConfig=3\r\n" + section(3, withFireTime(80)));
    ASSERT_EQ(store.load(), FileState::Loaded);
    // Valid lines, only far too many of them.
    writeSettings("[Init]\r\nCurConfig=2\r\n" +
                  std::string(kMaxProfileFileBytes, ';') + "\r\n");
    store.state().settings.ledMode = 2;
    const DeviceSettings before = store.state().settings;
    EXPECT_EQ(store.load(), FileState::TooLarge);
    EXPECT_EQ(store.curConfig(), 3);
    EXPECT_EQ(store.state().settings, before);
    EXPECT_FALSE(store.storeCurrentConfiguration()) << "a file it could not see is not replaced";
    EXPECT_GT(fs::file_size(settingsPath), kMaxProfileFileBytes);
}

TEST_F(ConfigurationStoreTest, AReadOnlySettingsFileIsNotWritten) {
    const std::string text = "[Init]\r\nCurConfig=1\r\n" + section(1, withFireTime(10));
    writeSettings(text);
    ASSERT_EQ(store.load(), FileState::Loaded);
    fs::permissions(settingsPath,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    store.state().settings.fireTime = 90;
    EXPECT_FALSE(store.storeCurrentConfiguration());
    EXPECT_FALSE(store.storeCurConfigAndLastSent());
    EXPECT_FALSE(store.storeDpiLevel());
    EXPECT_EQ(*readFileBytes(settingsPath), text);
    fs::permissions(settingsPath, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ConfigurationStoreTest, SelectReplacesTheRecordButStoresNothing) {
    const std::string text =
        "[Init]\r\nCurConfig=1\r\n" + section(1, withFireTime(10)) + section(3, withFireTime(30));
    writeSettings(text);
    store.load();
    store.select(3);
    EXPECT_EQ(store.curConfig(), 3);
    EXPECT_EQ(store.state().settings.fireTime, 30);
    EXPECT_EQ(*readFileBytes(settingsPath), text) << "CurConfig is stored only by a send";
    store.select(6);
    EXPECT_EQ(store.curConfig(), 3) << "only configurations 1 to 5 can be selected";
}

TEST_F(ConfigurationStoreTest, RevertKeepsTheLevelTheMouseChanged) {
    DeviceSettings sent = withFireTime(50, 1);
    writeSettings(section(1, sent) + section(6, sent));
    store.load();
    store.state().settings.dpiLevel = 2;  // the mouse's DPI buttons moved it
    store.state().settings.ledMode = 3;   // edited in the window, not sent
    EXPECT_TRUE(store.revertToLastSent());
    EXPECT_EQ(store.state().settings.dpiLevel, 2);
    EXPECT_EQ(store.state().settings.ledMode, 1);
    EXPECT_EQ(settingsOnDisk().readInt("Config6", "DPI_LEVEL", 5), 2);
}

TEST_F(ConfigurationStoreTest, RevertBeforeAnySendCreatesNoHalfSection) {
    writeSettings(section(1, withFireTime(70)));
    store.load();
    store.state().settings.dpiLevel = 1;
    store.revertToLastSent();
    EXPECT_FALSE(settingsOnDisk().hasSection("Config6"));
    EXPECT_EQ(store.state().settings.buttonFunction[0], 1) << "never a record without left click";
}

TEST_F(ConfigurationStoreTest, FactoryResetFillsAllFiveInOneReplacement) {
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        SCOPED_TRACE(language == UiLanguage::English ? "English" : "Chinese");
        std::string text = std::string("[Init]\r\nCurConfig=5\r\nVER_SEL=") +
                           (language == UiLanguage::English ? "1" : "0") + "\r\n";
        for (int n = 1; n <= 5; ++n) {
            text += section(n, withFireTime(5));
        }
        text += "[CfgReset2]\r\nK1=1\r\nFIRE_TIME=20\r\nDPI_SET_EN1=1\r\n";
        text += "[CfgReset3]\r\nK1=1\r\nFIRE_TIME=30\r\nDPI_SET_EN1=1\r\n";
        // CfgReset4 missing: configuration 4 gets the built-in defaults.
        text += "[CfgReset5]\r\nK1=1\r\nFIRE_TIME=55\r\nDPI_SET_EN1=1\r\n";
        text += "[CfgReset_EN5]\r\nK1=1\r\nFIRE_TIME=65\r\nDPI_SET_EN1=1\r\n";
        writeSettings(text);
        store.load();
        store.state().settings.macroMode = 1;
        ASSERT_TRUE(store.resetConfigurations());

        const IniDocument doc = settingsOnDisk();
        DeviceSettings one;
        one.macroMode = 1;  // the defaults keep the macro mode
        EXPECT_EQ(readConfiguration(doc, "Config1"), one);
        EXPECT_EQ(readConfiguration(doc, "Config2").fireTime, 20);
        EXPECT_EQ(readConfiguration(doc, "Config3").fireTime, 30);
        EXPECT_EQ(readConfiguration(doc, "Config4"), DeviceSettings{});
        const int expectedFive = language == UiLanguage::English ? 65 : 55;
        EXPECT_EQ(readConfiguration(doc, "Config5").fireTime, expectedFive);
        EXPECT_EQ(store.state().settings.fireTime, expectedFive) << "CurConfig is read back";
    }
}

TEST_F(ConfigurationStoreTest, ExportWritesConfig7AndKeepsOtherSections) {
    const fs::path exported = folder.path() / "mine.ini";
    ASSERT_TRUE(replaceFileAtomically(exported, "[Other]\r\nx=1\r\n[Config7]\r\nK1=9\r\n"));
    store.load();
    store.state().settings.fireTime = 99;  // edited, not sent: exported as shown
    ASSERT_TRUE(store.exportTo(exported));
    const IniDocument doc = *loadIniFile(exported);
    EXPECT_EQ(doc.read("Other", "x", 5), "1");
    EXPECT_EQ(doc.keys("Config7").size(), 23u);
    EXPECT_EQ(doc.keys("Config7").front(), "K1");
    EXPECT_EQ(readConfiguration(doc, "Config7"), store.state().settings);
}

TEST_F(ConfigurationStoreTest, ExportIntoTheSettingsFileAddsOnlyConfig7) {
    const std::string text = "[Init]\r\nCurConfig=1\r\n" + section(1, withFireTime(10));
    writeSettings(text);
    store.load();
    ASSERT_TRUE(store.exportTo(settingsPath));
    EXPECT_EQ(*readFileBytes(settingsPath), text + section(7, store.state().settings));
}

TEST_F(ConfigurationStoreTest, ExportThenImportGivesBackTheSameRecord) {
    const fs::path exported = folder.path() / "round.ini";
    store.load();
    DeviceSettings s;
    s.buttonFunction = {1, 6, 19, 26, 31, 40, 41, 52};
    s.dpiValue = {4, 3, 2, 1};
    s.dpiLevel = 1;
    s.fireTime = 300;
    store.state().load(s);
    ASSERT_TRUE(store.exportTo(exported));
    store.state().load(DeviceSettings{});
    ASSERT_EQ(store.importFrom(exported), ImportStatus::Imported);
    EXPECT_EQ(store.state().settings, s);
    EXPECT_EQ(store.state().activeDpiValue, s.dpiValue);
}

TEST_F(ConfigurationStoreTest, FailedImportLeavesTheRecordUnchanged) {
    const fs::path noSection = folder.path() / "other.ini";
    const fs::path binary = folder.path() / "picture.jpg";
    ASSERT_TRUE(replaceFileAtomically(noSection, "[Config1]\r\nK1=40\r\n"));
    ASSERT_TRUE(replaceFileAtomically(binary, std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11)));
    struct Case {
        fs::path file;
        ImportStatus status;
    };
    const Case cases[] = {
        {noSection, ImportStatus::NoConfigurationSection},
        {binary, ImportStatus::NoConfigurationSection},
        {folder.path() / "missing.ini", ImportStatus::FileUnreadable},
        {folder.path(), ImportStatus::FileUnreadable},
    };
    store.load();
    const DeviceState before = store.state();
    for (const Case& c : cases) {
        EXPECT_EQ(store.importFrom(c.file), c.status) << c.file;
        EXPECT_EQ(store.state().settings, before.settings) << c.file;
    }
}

TEST_F(ConfigurationStoreTest, ImportedValuesAreDroppedBySelectingAnother) {
    writeSettings("[Init]\r\nCurConfig=3\r\n" + section(3, withFireTime(30)) +
                  section(4, withFireTime(40)));
    const fs::path exported = folder.path() / "imp.ini";
    ASSERT_TRUE(replaceFileAtomically(exported, section(7, withFireTime(77))));
    store.load();
    ASSERT_EQ(store.importFrom(exported), ImportStatus::Imported);
    EXPECT_EQ(store.state().settings.fireTime, 77);
    store.select(4);
    EXPECT_EQ(store.state().settings.fireTime, 40);
    EXPECT_EQ(readConfiguration(settingsOnDisk(), "Config3").fireTime, 30);
}

TEST_F(ConfigurationStoreTest, SendStepWritesGoToTheRightSections) {
    writeSettings(section(2, withFireTime(20)));
    store.load();
    store.select(2);
    store.state().settings.fireTime = 25;
    store.state().settings.dpiLevel = 1;
    ASSERT_TRUE(store.storeCurConfigAndLastSent());
    ASSERT_TRUE(store.storeCurrentConfiguration());
    store.state().settings.dpiLevel = 3;
    ASSERT_TRUE(store.storeDpiLevel());
    const IniDocument doc = settingsOnDisk();
    EXPECT_EQ(doc.readInt("Init", "CurConfig", 5), 2);
    EXPECT_EQ(readConfiguration(doc, "Config6").fireTime, 25);
    EXPECT_EQ(readConfiguration(doc, "Config6").dpiLevel, 1);
    EXPECT_EQ(readConfiguration(doc, "Config2").dpiLevel, 3);
}

}  // namespace
}  // namespace tarvik
