#include "storage/application_bindings.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

TEST(ApplicationBindingsTest, NamesTheUserGivesBecomeProgramNames) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"game.exe", "game.exe"},
        {"  Game Launcher.exe\t", "Game Launcher.exe"},
        {"C:\\Games\\game.exe", "game.exe"},
        {"/usr/bin/firefox", "firefox"},
        {"名字", "名字"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"/usr/bin/", std::nullopt},
        {"two\nlines", std::nullopt},
        {std::string("nul\0name", 8), std::nullopt},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(programNameOf(given), expected) << given;
    }
}

TEST(ApplicationBindingsTest, AddReplacesTheSameNameAndRemoveTakesItAway) {
    ApplicationBindings bindings;
    EXPECT_TRUE(bindings.add("game.exe", 3));
    EXPECT_TRUE(bindings.add("editor", 2));
    EXPECT_FALSE(bindings.add("other", 0));
    EXPECT_FALSE(bindings.add("other", 6));
    EXPECT_TRUE(bindings.add("game.exe", 5));
    EXPECT_EQ(bindings.list(), (std::vector<ApplicationBinding>{{"game.exe", 5}, {"editor", 2}}));

    // Executable names ignore case where the system's file names do.
    EXPECT_EQ(bindings.find("GAME.EXE", "") != nullptr, kProgramNamesIgnoreCase);
    EXPECT_EQ(bindings.remove("Editor"), kProgramNamesIgnoreCase);
    EXPECT_TRUE(bindings.remove("game.exe"));
    EXPECT_FALSE(bindings.remove("game.exe"));
}

TEST(ApplicationBindingsTest, TheFileKeepsNamesThatAreNoProfileKeys) {
    TempFolder folder;
    const auto file = folder.path() / "applications.ini";
    ApplicationBindings written;
    for (const char* name : {"a=b.exe", "[x]", "Game.exe", "game.exe", "; not a comment", "名字"}) {
        written.add(name, 4);
    }
    ASSERT_TRUE(written.save(file));
    ApplicationBindings read;
    EXPECT_EQ(read.load(file), FileState::Loaded);
    EXPECT_EQ(read.list(), written.list());
}

TEST(ApplicationBindingsTest, UnusableEntriesAreSkipped) {
    TempFolder folder;
    const auto file = folder.path() / "applications.ini";
    ASSERT_TRUE(replaceFileAtomically(file,
                                      "[Applications]\n"
                                      "Program1=game.exe\nConfiguration1=3\n"
                                      "Program2=zero\nConfiguration2=0\n"
                                      "Program3=six\nConfiguration3=6\n"
                                      "Program4=noNumber\n"
                                      "Program5=game.exe\nConfiguration5=2\n"
                                      "Program9=gap\nConfiguration9=5\n"
                                      "ProgramX=x\nConfigurationX=1\n"
                                      "Program6=\nConfiguration6=1\n"));
    ApplicationBindings bindings;
    EXPECT_EQ(bindings.load(file), FileState::Loaded);
    EXPECT_EQ(bindings.list(), (std::vector<ApplicationBinding>{{"game.exe", 3}, {"gap", 5}}));

    EXPECT_EQ(bindings.load(folder.path() / "missing.ini"), FileState::Missing);
    EXPECT_TRUE(bindings.empty());
    EXPECT_EQ(bindings.load(folder.path()), FileState::Unreadable);
}

}  // namespace
}  // namespace tarvik
