#include "app/cli/tarvikctl.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/macro_store.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"
#include "storage/settings_file.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

struct CliResult {
    int status;
    std::string out, err;
};

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        IniDocument doc;
        writeCurConfig(doc, 2);
        writeUiLanguage(doc, UiLanguage::English);
        DeviceSettings second;
        second.buttonFunction = {1, 2, 3, 41, 42, 6, 19, 40};
        second.fireTime = 120;
        writeConfiguration(doc, configurationSection(2), second);
        ASSERT_TRUE(saveIniFile(folder.path() / "config.ini", doc));
    }

    CliResult run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = runTarvikctl(args, {folder.path()}, out, err);
        return {status, out.str(), err.str()};
    }

    TempFolder folder;
};

TEST_F(CliTest, ShowJsonPrintsOneLineOfJson) {
    const CliResult current = run({"show", "--json"});
    EXPECT_EQ(current.status, 0);
    EXPECT_EQ(current.out,
              "{\"config\":2,\"buttonFunction\":[1,2,3,41,42,6,19,40],\"wheelStatus\":0,"
              "\"macroMode\":0,\"dpiLevel\":0,\"dpiValue\":[1,2,4,0],\"dpiEnabled\":[1,1,1,1],"
              "\"ledMode\":0,\"pointerSpeed\":4,\"wheelSpeed\":2,\"fireTime\":120}\n");
    const CliResult missing = run({"show", "4", "--json"});
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.out, configurationJson(4, DeviceSettings{}) + "\n")
        << "a configuration that is not in the file shows the built-in defaults";
}

// Names of functions come from the skin of the interface language, the names
// of macros from the language's macro file.
TEST_F(CliTest, ShowDescribesTheConfigurationInTheInterfaceLanguage) {
    for (const auto& [folderName, fileName] :
         {std::pair{"INI_EN", "skin_main_en.ini"}, std::pair{"INI_CN", "skin_main.ini"}}) {
        const bool english = std::string(folderName) == "INI_EN";
        fs::create_directories(folder.path() / "skins" / folderName);
        ASSERT_TRUE(replaceFileAtomically(
            folder.path() / "skins" / folderName / fileName,
            english ? "[FUN_STRING]\r\n1=Left click\r\n6=DPI cycle\r\n19=LED on/off\r\n"
                    : "[FUN_STRING]\r\n1=左键\r\n6=DPI循环\r\n19=灯光开关\r\n"));
        MacroStore macros;
        macros.addMacro(english ? "Burst" : "连发");
        ASSERT_TRUE(
            saveMacroFile(macros, folder.path() / (english ? "Macro_EN.dat" : "Macro_CN.dat")));
    }
    const CliResult english = run({"show"});
    EXPECT_EQ(english.status, 0);
    EXPECT_EQ(english.out,
              "Configuration 2\n"
              "  Button 1: Left click\n"
              "  Button 2: #2\n"
              "  Button 3: #3\n"
              "  Button 4: Burst\n"
              "  Button 5: #42\n"
              "  Button 6: DPI cycle\n"
              "  Button 7: LED on/off\n"
              "  Button 8: #40\n"
              "  DPI level 1: 1200 DPI, enabled (current)\n"
              "  DPI level 2: 1600 DPI, enabled\n"
              "  DPI level 3: 2400 DPI, enabled\n"
              "  DPI level 4: 3200 DPI, enabled\n"
              "  LED: colours of the DPI levels in turn, slow\n"
              "  Wheel: normal\n"
              "  Pointer speed: 5 of 10\n"
              "  Wheel scroll lines: 3\n"
              "  Fire time: 120 ms\n"
              "  Macros: play their repeat count; a further press stops them\n");

    ASSERT_TRUE(writeProfileString(folder.path() / "config.ini", "Init", "VER_SEL", "0"));
    const CliResult chinese = run({"show"});
    EXPECT_EQ(chinese.status, 0);
    EXPECT_NE(chinese.out.find("  按键1：左键\n"), std::string::npos) << chinese.out;
    EXPECT_NE(chinese.out.find("  按键4：连发\n"), std::string::npos) << chinese.out;
    EXPECT_NE(chinese.out.find("  连发时间：120 ms\n"), std::string::npos) << chinese.out;
}

TEST_F(CliTest, FolderOptionNamesTheProgramFolder) {
    std::ostringstream out, err;
    EXPECT_EQ(runTarvikctl({"--folder", pathToUtf8(folder.path()), "show", "--json"},
                           FileLayoutInputs{"/nonexistent"}, out, err),
              0);
    EXPECT_NE(out.str().find("\"config\":2"), std::string::npos);
}

// Installed: the shipped settings are copied into the user folder on the
// first command that uses the files, and read from there; `paths` only looks.
TEST_F(CliTest, AnInstalledToolWorksOnTheUsersCopyAndPathsSaysWhere) {
    const fs::path exe = folder.path() / "bin";
    const fs::path data = folder.path() / "share" / "tarvik-mouse";
    const fs::path user = folder.path() / "config" / "tarvik-mouse";
    fs::create_directories(exe);
    fs::create_directories(data);
    fs::copy_file(folder.path() / "config.ini", data / "config.ini");
    const FileLayoutInputs installed{exe, data, user, nullptr};
    const auto runInstalled = [&](std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = runTarvikctl(args, installed, out, err);
        return CliResult{status, out.str(), err.str()};
    };

    const CliResult where = runInstalled({"paths"});
    EXPECT_EQ(where.status, 0);
    EXPECT_EQ(where.out, "layout: installed\ndata folder: " + pathToUtf8(data) +
                             "\nuser folder: " + pathToUtf8(user) + "\n");
    EXPECT_FALSE(fs::exists(user));

    const CliResult shown = runInstalled({"show", "--json"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"config\":2"), std::string::npos);
    EXPECT_TRUE(fs::exists(user / "config.ini"));

    EXPECT_EQ(run({"paths"}).out, "layout: portable\ndata folder: " + pathToUtf8(folder.path()) +
                                      "\nuser folder: " + pathToUtf8(folder.path()) + "\n");
}

TEST_F(CliTest, ExportWritesTheCurrentConfigurationIntoConfig7) {
    const fs::path file = folder.path() / "export.ini";
    ASSERT_EQ(run({"export", pathToUtf8(file)}).status, 0);
    const IniDocument exported = *loadIniFile(file);
    const IniDocument settings = *loadIniFile(folder.path() / "config.ini");
    EXPECT_EQ(readConfiguration(exported, "Config7"), readConfiguration(settings, "Config2"));
}

TEST_F(CliTest, ErrorsGoToStandardErrorWithNonZeroStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{}, 2, "usage"},
        {{"fly"}, 2, "unknown command"},
        {{"show", "6"}, 2, "1 to 5"},
        {{"show", "x"}, 2, "1 to 5"},
        {{"show", "1", "2"}, 2, "wrong number"},
        {{"export"}, 2, "wrong number"},
        {{"--folder"}, 2, "needs a folder"},
        {{"--folder", "/nonexistent/folder", "show"}, 1, "no settings file"},
        {{"export", "/nonexistent/folder/x.ini"}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        const CliResult result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.message;
        EXPECT_TRUE(result.out.empty()) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// What the user gave as the program folder may hold anything at config.ini.
TEST_F(CliTest, ASettingsFileThatIsNoFileIsNamedForWhatItIs) {
    // Named by --folder: beside the program such a file is no portable copy.
    const fs::path settings = folder.path() / "config.ini";
    const std::string dir = pathToUtf8(folder.path());
    fs::remove(settings);
#ifndef _WIN32  // Windows gives symbolic links to administrators only
    fs::create_symlink("config.ini", settings);  // a loop
    const CliResult loop = run({"--folder", dir, "show"});
    EXPECT_EQ(loop.status, 1);
    EXPECT_NE(loop.err.find("could not look at " + pathToUtf8(settings) + ": "), std::string::npos)
        << loop.err;
    fs::remove(settings);
#endif
    fs::create_directory(settings);
    for (const auto& command : {std::vector<std::string>{"show"}, {"status"}, {"export", "x"}}) {
        std::vector<std::string> args{"--folder", dir};
        args.insert(args.end(), command.begin(), command.end());
        const CliResult result = run(args);
        EXPECT_EQ(result.status, 1) << command[0];
        EXPECT_EQ(result.err, "tarvikctl: " + pathToUtf8(settings) + " is not a file\n");
    }
}

TEST_F(CliTest, MacrosListExportAndImportUseTheLanguagesFile) {
    MacroStore store;
    store.addMacro("Double click");
    store.insertEvent(0, 0, kLeftButtonCode, kActionDown);
    store.insertEvent(0, 1, kLeftButtonCode, kActionUp);
    store.addMacro("双击");
    store.toggleRepeat();
    store.setRepeatCount("3");
    ASSERT_TRUE(saveMacroFile(store, folder.path() / "Macro_EN.dat"));

    const CliResult list = run({"macros", "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "0\tDouble click\t2\toff\n1\t双击\t0\t3\n");

    const fs::path exported = folder.path() / "mine.dat";
    ASSERT_EQ(run({"macros", "export", pathToUtf8(exported)}).status, 0);
    EXPECT_EQ(*readFileBytes(exported), *readFileBytes(folder.path() / "Macro_EN.dat"));

    // Import into the Chinese interface's file.
    ASSERT_TRUE(writeProfileString(folder.path() / "config.ini", "Init", "VER_SEL", "0"));
    EXPECT_EQ(run({"macros", "list"}).status, 1) << "Macro_CN.dat does not exist yet";
    ASSERT_EQ(run({"macros", "import", pathToUtf8(exported)}).status, 0);
    EXPECT_EQ(run({"macros", "list"}).out, list.out);
}

TEST_F(CliTest, MacroImportOfAMissingFileWritesNothing) {
    const CliResult result = run({"macros", "import", pathToUtf8(folder.path() / "none.dat")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no macro file"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder.path() / "Macro_EN.dat"));
    EXPECT_EQ(run({"macros"}).status, 2);
    EXPECT_EQ(run({"macros", "list", "extra"}).status, 2);
}

TEST_F(CliTest, MacroImportOfAFileWithoutMacrosIsRefusedAndWritesNothing) {
    MacroStore store;
    store.addMacro("Keep me");
    const fs::path target = folder.path() / "Macro_EN.dat";
    ASSERT_TRUE(saveMacroFile(store, target));
    const std::string before = *readFileBytes(target);

    const std::pair<const char*, std::string> cases[] = {
        {"empty.dat", ""},
        {"picture.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11)},
        {"no-count.dat", "[Macros]\r\n0=071000\r\n"},
    };
    for (const auto& [name, bytes] : cases) {
        const fs::path file = folder.path() / name;
        ASSERT_TRUE(replaceFileAtomically(file, bytes));
        const CliResult result = run({"macros", "import", pathToUtf8(file)});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_NE(result.err.find("holds no macros"), std::string::npos) << result.err;
        EXPECT_EQ(*readFileBytes(target), before) << name;
        EXPECT_EQ(*readFileBytes(file), bytes) << name;
    }
    EXPECT_EQ(run({"macros", "list"}).out, "0\tKeep me\t0\toff\n");
}

}  // namespace
}  // namespace tarvik
