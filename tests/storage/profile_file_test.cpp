#include "storage/profile_file.h"

#include <gtest/gtest.h>

#include <filesystem>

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

TEST(ProfileFile, Utf8PathsWork) {
    TempFolder folder;
    const fs::path path = folder.path() / pathFromUtf8("配置.ini");
    ASSERT_TRUE(writeProfileString(path, "Init", "VER_SEL", "0"));
    EXPECT_EQ(readProfileString(path, "Init", "VER_SEL", 5), "0");
    EXPECT_EQ(pathToUtf8(path.filename()), "配置.ini");
}

}  // namespace
}  // namespace tarvik
