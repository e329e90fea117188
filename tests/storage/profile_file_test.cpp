#include "storage/profile_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

TEST(ProfileFile, MissingFileReadsEmptyAndFirstWriteCreatesIt) {
    TempFolder folder;
    const fs::path path = folder.path() / "config.ini";
    EXPECT_EQ(readProfileString(path, "Init", "CurConfig", 5), "");
    ASSERT_TRUE(writeProfileString(path, "Init", "CurConfig", "2"));
    EXPECT_EQ(*readFileBytes(path), "[Init]\r\nCurConfig=2\r\n");
    EXPECT_EQ(readProfileString(path, "init", "curconfig", 5), "2");
}

TEST(ProfileFile, ReplacementLeavesNoTemporaryFilesBehind) {
    TempFolder folder;
    const fs::path path = folder.path() / "config.ini";
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(writeProfileString(path, "Init", "CurConfig", std::to_string(i)));
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(readProfileString(path, "Init", "CurConfig", 5), "4");
}

TEST(ProfileFile, WriteIntoAMissingFolderFailsAndCreatesNothing) {
    TempFolder folder;
    const fs::path path = folder.path() / "missing" / "config.ini";
    EXPECT_FALSE(writeProfileString(path, "Init", "CurConfig", "1"));
    EXPECT_FALSE(fs::exists(path));
}

TEST(ProfileFile, AFileThatCannotBeReadIsNotReplaced) {
    TempFolder folder;
    // A folder in place of the file: it exists but cannot be read as one.
    const fs::path path = folder.path() / "config.ini";
    fs::create_directory(path);
    EXPECT_FALSE(writeProfileString(path, "Init", "CurConfig", "1"));
    EXPECT_TRUE(fs::is_directory(path));
}

TEST(ProfileFile, AReadOnlyFileIsNeverReplaced) {
    TempFolder folder;
    const fs::path path = folder.path() / "config.ini";
    ASSERT_TRUE(writeProfileString(path, "Init", "CurConfig", "2"));
    const std::string before = *readFileBytes(path);
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    EXPECT_FALSE(writeProfileString(path, "Init", "CurConfig", "3"));
    EXPECT_FALSE(replaceFileAtomically(path, "anything"));
    EXPECT_EQ(*readFileBytes(path), before);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);

    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(writeProfileString(path, "Init", "CurConfig", "3"));
}

// Whether a file of this name can be made in the folder (probes, then removes it).
bool canCreate(const fs::path& path) {
    const bool created = static_cast<bool>(std::ofstream(path));
    std::error_code ignored;
    fs::remove(path, ignored);
    return created;
}

TEST(ProfileFile, AWritableFileWhereNoTemporaryFileCanBeMadeIsWrittenInPlace) {
    TempFolder folder;
    // A name at the file system's length limit: the file can exist, but no
    // longer name (the temporary file's) can be made beside it, not even by
    // root.
    const fs::path path = folder.path() / std::string(250, 'n');
    ASSERT_TRUE(std::ofstream(path, std::ios::binary) << "[Init]\r\nCurConfig=2\r\n");
    if (canCreate(folder.path() / (std::string(250, 'n') + ".tmp-0123456789ab"))) {
        GTEST_SKIP() << "this file system takes names longer than 255 bytes";
    }
    EXPECT_TRUE(writeProfileString(path, "Init", "CurConfig", "3"));
    EXPECT_EQ(*readFileBytes(path), "[Init]\r\nCurConfig=3\r\n");
    EXPECT_FALSE(replaceFileAtomically(folder.path() / (std::string(250, 'n') + "x"), "new"))
        << "a file that does not exist yet is only ever made through a temporary file";

    // A folder we may not create files in (not a limit for root).
    const fs::path locked = folder.path() / "locked";
    fs::create_directory(locked);
    ASSERT_TRUE(writeProfileString(locked / "config.ini", "Init", "CurConfig", "2"));
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (!canCreate(locked / "probe")) {
        EXPECT_TRUE(writeProfileString(locked / "config.ini", "Init", "CurConfig", "4"));
        EXPECT_EQ(readProfileString(locked / "config.ini", "Init", "CurConfig", 5), "4");
    }
    fs::permissions(locked, fs::perms::owner_all);
}

TEST(ProfileFile, LoadingTellsAMissingFileFromAnUnreadableOne) {
    TempFolder folder;
    const fs::path path = folder.path() / "config.ini";
    EXPECT_EQ(loadIniFileChecked(path).state, FileState::Missing);
    EXPECT_EQ(loadIniFileChecked(folder.path() / "no" / "config.ini").state, FileState::Missing);

    ASSERT_TRUE(writeProfileString(path, "Init", "CurConfig", "2"));
    const IniLoadResult loaded = loadIniFileChecked(path);
    EXPECT_EQ(loaded.state, FileState::Loaded);
    EXPECT_EQ(loaded.document.read("Init", "CurConfig", 5), "2");

    const fs::path folderInstead = folder.path() / "folder.ini";
    fs::create_directory(folderInstead);
    EXPECT_EQ(loadIniFileChecked(folderInstead).state, FileState::Unreadable);

    fs::permissions(path, fs::perms::none);
    if (!std::ifstream(path)) {  // root reads it all the same
        EXPECT_EQ(loadIniFileChecked(path).state, FileState::Unreadable);
        EXPECT_FALSE(writeProfileString(path, "Init", "CurConfig", "3"));
    }
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ProfileFile, Utf8PathsWork) {
    TempFolder folder;
    const fs::path path = folder.path() / pathFromUtf8("配置.ini");
    ASSERT_TRUE(writeProfileString(path, "Init", "VER_SEL", "0"));
    EXPECT_EQ(readProfileString(path, "Init", "VER_SEL", 5), "0");
    EXPECT_EQ(pathToUtf8(path.filename()), "配置.ini");
}

}  // namespace
}  // namespace tarvik
