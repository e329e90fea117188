#include "storage/file_layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/application_id.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An executable's folder, the installed data folder and the user folder.
struct FakeSystem {
    TempFolder root;
    fs::path exe = root.path() / "bin";
    fs::path data = root.path() / "share" / "tarvik-mouse";
    fs::path user = root.path() / "home" / ".config" / "tarvik-mouse";

    FakeSystem() { fs::create_directories(exe); }
    FileLayoutInputs inputs(std::function<bool(const fs::path&)> canWrite = nullptr) const {
        return {exe, data, user, std::move(canWrite)};
    }
};

TEST(FileLayoutTest, ChoosesFolderOptionThenPortableThenInstalled) {
    struct Case {
        const char* what;
        bool configBeside;
        bool writable;  // as the fake says; null check when configBeside is false
        bool marker;
        bool folderOption;
        FileLayout expected;
    };
    const Case cases[] = {
        {"--folder wins over a portable copy", true, true, false, true, FileLayout::Folder},
        {"a writable config.ini beside the program", true, true, false, false,
         FileLayout::Portable},
        {"a config.ini this user cannot write", true, false, false, false, FileLayout::Installed},
        {"the marker beside a writable config.ini", true, true, true, false, FileLayout::Installed},
        {"nothing beside the program", false, true, false, false, FileLayout::Installed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        if (c.configBeside) {
            writeFile(system.exe / "config.ini", "[Init]\n");
        }
        if (c.marker) {
            writeFile(system.exe / kInstalledMarkerName, "");
        }
        const fs::path option = c.folderOption ? system.root.path() / "chosen" : fs::path{};
        const FileLocations found = resolveFileLayout(
            option,
            system.inputs([&](const fs::path& file) { return c.writable && fs::exists(file); }));
        EXPECT_EQ(found.layout, c.expected);
        switch (c.expected) {
            case FileLayout::Folder:
                EXPECT_EQ(found.paths.dataFolder, option);
                EXPECT_EQ(found.paths.userFolder, option);
                break;
            case FileLayout::Portable:
                EXPECT_EQ(found.paths.dataFolder, system.exe);
                EXPECT_EQ(found.paths.userFolder, system.exe);
                break;
            case FileLayout::Installed:
                EXPECT_EQ(found.paths.dataFolder, system.data);
                EXPECT_EQ(found.paths.userFolder, system.user);
                EXPECT_EQ(found.paths.settingsFile(), system.user / "config.ini");
                EXPECT_EQ(found.paths.skinsFolder(), system.data / "skins");
                EXPECT_EQ(found.paths.factoryMacroFile(UiLanguage::English),
                          system.data / "skins" / "INI_EN" / "defMacro.dat");
                break;
        }
    }
}

TEST(FileLayoutTest, WritableMeansAFileThatOpensForWriting) {
    FakeSystem system;
    writeFile(system.exe / "config.ini", "[Init]\nCurConfig=2\n");
    EXPECT_TRUE(fileIsWritable(system.exe / "config.ini"));
    EXPECT_EQ(readFile(system.exe / "config.ini"), "[Init]\nCurConfig=2\n")
        << "the check leaves the file as it was";
    EXPECT_FALSE(fileIsWritable(system.exe / "missing.ini"));
    fs::create_directories(system.exe / "folder.ini");
    EXPECT_FALSE(fileIsWritable(system.exe / "folder.ini"));
    // A folder named config.ini is no portable copy.
    fs::create_directories(system.root.path() / "bin2" / "config.ini");
    EXPECT_EQ(
        resolveFileLayout({}, {system.root.path() / "bin2", system.data, system.user, nullptr})
            .layout,
        FileLayout::Installed);
}

TEST(FileLayoutTest, FirstStartMakesTheUserFolderFromTheShippedFiles) {
    FakeSystem system;
    writeFile(system.data / "config.ini", "shipped settings");
    writeFile(system.data / "Macro_EN.dat", "shipped english");
    writeFile(system.data / "Macro_CN.dat", "shipped chinese");
    fs::permissions(system.data / "Macro_EN.dat", fs::perms::owner_read | fs::perms::group_read);
    const FileLocations installed = resolveFileLayout({}, system.inputs());

    ASSERT_TRUE(prepareUserFolder(installed, UiLanguage::English));
    EXPECT_EQ(readFile(system.user / "config.ini"), "shipped settings");
    EXPECT_EQ(readFile(system.user / "Macro_EN.dat"), "shipped english");
    EXPECT_EQ(readFile(system.user / "Macro_CN.dat"), "shipped chinese");
#ifndef _WIN32
    EXPECT_EQ(fs::status(system.user).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    EXPECT_TRUE((fs::status(system.user / "Macro_EN.dat").permissions() & fs::perms::owner_write) !=
                fs::perms::none)
        << "the user's copy of a read-only shipped file is the user's to change";
    EXPECT_EQ(readFile(system.data / "config.ini"), "shipped settings");
}

TEST(FileLayoutTest, TheUsersOwnFilesAreNeverReplaced) {
    FakeSystem system;
    writeFile(system.data / "config.ini", "shipped settings");
    writeFile(system.data / "Macro_EN.dat", "shipped english");
    writeFile(system.data / "Macro_CN.dat", "shipped chinese");
    writeFile(system.user / "config.ini", "my settings");
    writeFile(system.user / "Macro_EN.dat", "my macros");
    const FileLocations installed = resolveFileLayout({}, system.inputs());

    ASSERT_TRUE(prepareUserFolder(installed, UiLanguage::English));
    EXPECT_EQ(readFile(system.user / "config.ini"), "my settings");
    EXPECT_EQ(readFile(system.user / "Macro_EN.dat"), "my macros");
    EXPECT_EQ(readFile(system.user / "Macro_CN.dat"), "shipped chinese")
        << "only what is missing is copied";
}

TEST(FileLayoutTest, OnlyTheInstalledLayoutMakesAUserFolder) {
    FakeSystem system;
    writeFile(system.exe / "config.ini", "[Init]\n");
    writeFile(system.data / "config.ini", "shipped settings");
    ASSERT_TRUE(prepareUserFolder(resolveFileLayout({}, system.inputs()), UiLanguage::English));
    const fs::path chosen = system.root.path() / "chosen";
    ASSERT_TRUE(prepareUserFolder(resolveFileLayout(chosen, system.inputs()), UiLanguage::English));
    EXPECT_FALSE(fs::exists(system.user));
    EXPECT_FALSE(fs::exists(chosen)) << "--folder names a folder; it is not made";
}

TEST(FileLayoutTest, AUserFolderThatCannotBeMadeIsSaid) {
    FakeSystem system;
    FileLayoutInputs noHome = system.inputs();
    noHome.installedUserFolder.clear();
    const OperationResult homeless =
        prepareUserFolder(resolveFileLayout({}, noHome), UiLanguage::English);
    EXPECT_FALSE(homeless);
    EXPECT_NE(homeless.message.find("no folder for your settings"), std::string::npos);

    writeFile(system.user, "a file where the folder goes");
    const OperationResult blocked =
        prepareUserFolder(resolveFileLayout({}, system.inputs()), UiLanguage::Chinese);
    EXPECT_FALSE(blocked);
    EXPECT_NE(blocked.message.find(system.user.string()), std::string::npos) << blocked.message;
}

}  // namespace
}  // namespace tarvik
