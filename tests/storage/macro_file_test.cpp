#include "storage/macro_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/factory_macros.h"
#include "core/key_names.h"
#include "core/macro_codec.h"
#include "storage/profile_file.h"
#include "tests/support/go_macro.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

MacroRecord namedMacro(std::string_view name, int events) {
    MacroRecord record;
    record.setName(name);
    record.repeatCount = 1;
    for (int k = 0; k < events; ++k) {
        record.setEvent(k, {static_cast<std::uint8_t>('A' + k), kActionDown, 40});
    }
    record.eventCount = static_cast<std::uint8_t>(events);
    return record;
}

void writeFile(const fs::path& path, std::string_view bytes) {
    ASSERT_TRUE(replaceFileAtomically(path, bytes));
}

class MacroFileTest : public ::testing::Test {
  protected:
    TempFolder folder;
    fs::path path = folder.path() / "Macro_EN.dat";
    MacroStore store;
};

TEST_F(MacroFileTest, TheGoMacroIsWrittenByteForByte) {
    const std::vector<MacroRecord> go = {goMacro()};
    store.loadFrom(go);
    ASSERT_TRUE(saveMacroFile(store, path));

    const std::string value = goText();
    ASSERT_EQ(value.size(), 3192u);
    EXPECT_EQ(readFileBytes(path), "[Macros]\r\nmacroNum=1\r\n0=" + value + "\r\n");
    EXPECT_EQ(newMacroFileBytes(go), readFileBytes(path));

    MacroStore loaded;
    EXPECT_EQ(loadMacroFile(loaded, path), MacroFileStatus::Loaded);
    EXPECT_EQ(loaded.macros(), go);
    EXPECT_EQ(loaded.currentMacro(), 0);
}

TEST_F(MacroFileTest, AMissingFileEmptiesTheStoreAndWritesNothing) {
    const std::vector<MacroRecord> two = {goMacro(), namedMacro("B", 1)};
    store.loadFrom(two);
    EXPECT_EQ(loadMacroFile(store, path), MacroFileStatus::Missing);
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.currentMacro(), 0);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(MacroFileTest, AFileWithoutMacrosLeavesTheStoreAsItWas) {
    const std::vector<MacroRecord> two = {goMacro(), namedMacro("B", 1)};
    std::string image = "\xFF\xD8\xFF\xE0";
    image += std::string("\0\x10JFIF\0", 7) + "\n[\x01\x02=\xC3";
    std::string random;
    for (int i = 0; i < 512; ++i) {
        random += static_cast<char>((i * 73 + 11) % 256);
    }
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"image", image},
        {"random bytes", random},
        {"Macros without macroNum", "[Macros]\r\n0=" + goText() + "\r\n"},
        {"macroNum in another section", "[Other]\r\nmacroNum=1\r\n"},
    };
    for (const auto& [name, bytes] : cases) {
        writeFile(path, bytes);
        store.loadFrom(two);
        EXPECT_EQ(loadMacroFile(store, path), MacroFileStatus::NoMacros) << name;
        EXPECT_EQ(store.macros(), two) << name;
        EXPECT_EQ(store.currentMacro(), 1) << name;
        EXPECT_EQ(readFileBytes(path), bytes) << name;
    }

    fs::remove(path);
    fs::create_directory(path);  // there, but not a file to read
    EXPECT_EQ(loadMacroFile(store, path), MacroFileStatus::Unreadable);
    EXPECT_EQ(store.macros(), two);
}

TEST_F(MacroFileTest, AReadOnlyMacroFileIsNotSaved) {
    const std::vector<MacroRecord> one = {goMacro()};
    store.loadFrom(one);
    ASSERT_TRUE(saveMacroFile(store, path));
    const std::string before = *readFileBytes(path);
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::vector<MacroRecord> two = {goMacro(), namedMacro("B", 1)};
    store.loadFrom(two);
    EXPECT_FALSE(saveMacroFile(store, path));
    EXPECT_EQ(*readFileBytes(path), before);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(MacroFileTest, MacroNumBoundsTheRecordsRead) {
    std::string records;
    for (int i = 0; i < 15; ++i) {
        records += std::to_string(i) + "=" +
                   encodeMacroRecord(namedMacro("M" + std::to_string(i), 1)) + "\r\n";
    }
    struct Case {
        std::string countLine;
        int count;
    };
    const Case cases[] = {
        {"macroNum=0\r\n", 0},    {"macroNum=-3\r\n", 0},
        {"macroNum=x\r\n", 0},    {"macroNum=2\r\n", 2},
        {"MACRONUM = 3\r\n", 3},  {"macroNum=15\r\n", 12},  // the store holds twelve
        {"macroNum=123\r\n", 12},                           // read as "12"
    };
    for (const Case& c : cases) {
        writeFile(path, "[macros]\r\n" + c.countLine + records);
        EXPECT_EQ(loadMacroFile(store, path), MacroFileStatus::Loaded);
        EXPECT_EQ(store.count(), c.count) << c.countLine;
        EXPECT_EQ(store.currentMacro(), c.count > 0 ? c.count - 1 : 0) << c.countLine;
        if (c.count > 0) {
            EXPECT_EQ(store.record(c.count - 1)->nameUtf8(), "M" + std::to_string(c.count - 1));
        }
    }
}

TEST_F(MacroFileTest, MissingOrShortRecordsReadAsZeros) {
    const std::string full = encodeMacroRecord(namedMacro("Short", 5));
    writeFile(path, "[Macros]\nmacroNum=3\n0=" + full.substr(0, 176) + "\n2=12x\n");
    ASSERT_EQ(loadMacroFile(store, path), MacroFileStatus::Loaded);
    const MacroRecord first = *store.record(0);
    EXPECT_EQ(first.nameUtf8(), "Short");
    EXPECT_EQ(first.eventCount, 5);
    EXPECT_EQ(first.event(2), namedMacro("Short", 5).event(2));
    EXPECT_EQ(first.event(4), MacroEvent{});
    EXPECT_EQ(*store.record(1), MacroRecord{});  // no key "1"
    MacroRecord twelve;
    twelve.name[0] = 12;
    EXPECT_EQ(*store.record(2), twelve);
}

TEST_F(MacroFileTest, FieldsBeyondTheStoreLimitsAreCutOnReading) {
    MacroRecord wide = namedMacro("x", 3);
    wide.name.fill(u'w');  // 20 units, no terminator
    wide.eventCount = 255;
    writeFile(path, "[Macros]\r\nmacroNum=1\r\n0=" + encodeMacroRecord(wide) + "\r\n");
    ASSERT_EQ(loadMacroFile(store, path), MacroFileStatus::Loaded);
    const MacroRecord read = *store.record(0);
    EXPECT_EQ(read.nameUtf8(), std::string(19, 'w'));
    EXPECT_EQ(read.name[19], 0);
    EXPECT_EQ(read.eventCount, kMaxEditorEvents);
}

TEST_F(MacroFileTest, SavingFewerMacrosKeepsTheHigherKeysAndTheRestOfTheFile) {
    std::vector<MacroRecord> five;
    for (int i = 0; i < 5; ++i) {
        five.push_back(namedMacro("Five" + std::to_string(i), i));
    }
    writeFile(path, "; exported macros\r\n" + newMacroFileBytes(five) + "[Other]\r\nkey=1\r\n");
    const std::vector<MacroRecord> two = {goMacro(), namedMacro("Two", 3)};
    store.loadFrom(two);
    ASSERT_TRUE(saveMacroFile(store, path));

    const IniDocument document = *loadIniFile(path);
    EXPECT_THAT(document.keys("Macros"), ElementsAre("macroNum", "0", "1", "2", "3", "4"));
    EXPECT_EQ(document.read("Macros", "macroNum", 3), "2");
    EXPECT_EQ(document.read("Macros", "3", 3193), encodeMacroRecord(five[3]));
    EXPECT_EQ(document.read("Other", "key", 5), "1");
    EXPECT_EQ(readFileBytes(path)->substr(0, 19), "; exported macros\r\n");

    MacroStore loaded;
    ASSERT_EQ(loadMacroFile(loaded, path), MacroFileStatus::Loaded);
    EXPECT_EQ(loaded.macros(), two);
}

TEST_F(MacroFileTest, ChineseNamesAreStoredAsUtf16Bytes) {
    MacroRecord record = goMacro();
    record.setName("宏");
    const std::vector<MacroRecord> one = {record};
    store.loadFrom(one);
    ASSERT_TRUE(saveMacroFile(store, path));
    const std::string value(*loadIniFile(path)->find("Macros", "0"));
    EXPECT_EQ(value.substr(0, 9), "143091000");

    MacroStore loaded;
    ASSERT_EQ(loadMacroFile(loaded, path), MacroFileStatus::Loaded);
    EXPECT_EQ(loaded.record(0)->nameUtf8(), "宏");
}

TEST_F(MacroFileTest, AFileThatCannotBeReplacedIsReportedAndLeftAlone) {
    fs::create_directory(path);
    store.loadFrom(std::vector<MacroRecord>{goMacro()});
    EXPECT_FALSE(saveMacroFile(store, path));
    EXPECT_TRUE(fs::is_directory(path));
}

// The factory macro files in the source tree are what the generator writes.
TEST(FactoryMacroFiles, MatchTheGenerator) {
    const char* source = std::getenv("TARVIK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path skins = pathFromUtf8(source) / "skins";
    const std::pair<const char*, UiLanguage> files[] = {{"INI_EN", UiLanguage::English},
                                                        {"INI_CN", UiLanguage::Chinese}};
    for (const auto& [folder, language] : files) {
        EXPECT_EQ(readFileBytes(skins / folder / "defMacro.dat"),
                  newMacroFileBytes(factoryMacros(language)))
            << folder << ": run the factory-macro-files target";
    }
}

TEST(FactoryMacroFiles, HoldUsableBalancedMacrosInBothLanguages) {
    const auto english = factoryMacros(UiLanguage::English);
    const auto chinese = factoryMacros(UiLanguage::Chinese);
    ASSERT_EQ(english.size(), chinese.size());
    ASSERT_LE(english.size(), std::size_t{kMaxMacros});
    for (std::size_t i = 0; i < english.size(); ++i) {
        const MacroRecord& macro = english[i];
        EXPECT_NE(macro.nameUtf8(), chinese[i].nameUtf8());
        EXPECT_FALSE(macro.nameUtf8().empty());
        EXPECT_FALSE(chinese[i].nameUtf8().empty());
        EXPECT_EQ(macro.repeatCount, 1);
        EXPECT_GT(macro.eventCount, 0);
        // Every key or button pressed is released again, and each event has a name.
        int held[256] = {};
        for (int k = 0; k < macro.eventCount; ++k) {
            const MacroEvent e = macro.event(k);
            EXPECT_NE(keyName(e.code, UiLanguage::English), "Not Available");
            held[e.code] += e.action == kActionDown ? 1 : -1;
            EXPECT_GE(held[e.code], 0) << macro.nameUtf8();
            EXPECT_GT(e.delay, 0);
        }
        for (const int h : held) {
            EXPECT_EQ(h, 0) << macro.nameUtf8();
        }
        // Apart from the names, both languages hold the same macros.
        MacroRecord renamed = chinese[i];
        renamed.name = macro.name;
        EXPECT_EQ(renamed, macro);
    }
}

TEST(FactoryMacroFiles, AFactoryResetCopiesThemFieldForField) {
    TempFolder folder;
    const fs::path factory = folder.path() / "defMacro.dat";
    const fs::path user = folder.path() / "Macro_CN.dat";
    ASSERT_TRUE(
        replaceFileAtomically(factory, newMacroFileBytes(factoryMacros(UiLanguage::Chinese))));
    // The user's file had more macros before the reset.
    std::vector<MacroRecord> mine;
    for (int i = 0; i < 8; ++i) {
        mine.push_back(namedMacro("Mine" + std::to_string(i), 2));
    }
    ASSERT_TRUE(replaceFileAtomically(user, newMacroFileBytes(mine)));

    MacroStore store;
    ASSERT_EQ(loadMacroFile(store, factory), MacroFileStatus::Loaded);
    ASSERT_TRUE(saveMacroFile(store, user));
    const IniDocument from = *loadIniFile(factory);
    const IniDocument to = *loadIniFile(user);
    const int count = from.readInt("Macros", "macroNum", 3);
    EXPECT_EQ(to.readInt("Macros", "macroNum", 3), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(to.find("Macros", std::to_string(i)), from.find("Macros", std::to_string(i)));
    }
}

}  // namespace
}  // namespace tarvik
