#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AutostartTest, TheEntryLivesInTheAutostartFolderOfTheUsersConfiguration) {
#ifdef _WIN32
    GTEST_SKIP() << "XDG folders are Unix paths";
#endif
    const std::string name = "autostart/io.github.tarvik_mouse.TarvikMouse.desktop";
    EXPECT_EQ(autostartEntryFile("/x/conf", "/home/u"), std::filesystem::path("/x/conf/" + name));
    // Unset, empty or relative: the default under HOME.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "conf"}) {
        EXPECT_EQ(autostartEntryFile(xdg, "/home/u"),
                  std::filesystem::path("/home/u/.config/" + name));
    }
    EXPECT_EQ(autostartEntryFile(nullptr, nullptr), std::filesystem::path());
}

TEST(AutostartTest, TheExecLineQuotesThePathSoThatAnyFolderNameStartsTheProgram) {
    struct Case {
        const char* program;
        const char* exec;
    };
    for (const Case& c : {
             Case{"/usr/bin/tarvik-mouse", R"(Exec="/usr/bin/tarvik-mouse" --hidden)"},
             Case{"/home/u/my build/tarvik-mouse",
                  R"(Exec="/home/u/my build/tarvik-mouse" --hidden)"},
             Case{"/opt/100%/a\"b$c`d\\e/tarvik-mouse",
                  R"(Exec="/opt/100%%/a\\"b\\$c\\`d\\\\e/tarvik-mouse" --hidden)"},
         }) {
        const std::string entry = autostartDesktopEntry(c.program);
        EXPECT_NE(entry.find(std::string("\n") + c.exec + "\n"), std::string::npos) << entry;
        EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n"));
    }
}

TEST(AutostartTest, TheDesktopsOwnSwitchInTheEntryVetoesIt) {
    struct Case {
        const char* text;
        bool starts;
    };
    for (const Case& c : {
             Case{"[Desktop Entry]\nExec=x\n", true}, Case{"[Desktop Entry]\nHidden=true\n", false},
             Case{"[Desktop Entry]\nHidden = true\r\n", false},
             Case{"[Desktop Entry]\nHidden=false\n", true},
             Case{"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
             Case{"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
             Case{"[Desktop Action x]\nHidden=true\n", true},  // another group's key
         }) {
        EXPECT_EQ(desktopEntryStarts(c.text), c.starts) << c.text;
    }
}

TEST(AutostartTest, TurningItOnWritesTheEntryAndOffRemovesIt) {
    TempFolder folder;
    const auto entry = autostartEntryFile((folder.path() / "config").string().c_str(), nullptr);
    DesktopEntryAutostart autostart(entry, "/usr/bin/tarvik-mouse");
    EXPECT_FALSE(autostart.enabled());
    ASSERT_EQ(autostart.setEnabled(true), std::nullopt);  // the folder is made
    EXPECT_TRUE(autostart.enabled());
    EXPECT_EQ(readText(entry), autostartDesktopEntry("/usr/bin/tarvik-mouse"));

    // Vetoed by the desktop: shown off; turning it on again lifts the veto.
    std::ofstream(entry) << "[Desktop Entry]\nExec=tarvik-mouse --hidden\nHidden=true\n";
    EXPECT_FALSE(autostart.enabled());
    ASSERT_EQ(autostart.setEnabled(true), std::nullopt);
    EXPECT_TRUE(autostart.enabled());

    ASSERT_EQ(autostart.setEnabled(false), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(autostart.setEnabled(false), std::nullopt) << "nothing to remove is no error";
}

TEST(AutostartTest, AnEntryThatCannotBeWrittenIsSaid) {
    TempFolder folder;
    std::ofstream(folder.path() / "file") << "x";
    DesktopEntryAutostart autostart(folder.path() / "file" / "autostart" / "a.desktop", "/p");
    EXPECT_NE(autostart.setEnabled(true), std::nullopt);
    EXPECT_FALSE(autostart.enabled());
}

TEST(AutostartTest, StartupApprovedVetoesTheRunValueWhenItsFirstByteIsOdd) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        std::optional<Bytes> value;
        bool approved;
    };
    for (const Case& c :
         {Case{std::nullopt, true}, Case{Bytes{}, true},
          Case{Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true}, Case{Bytes{6, 0, 0, 0}, true},
          Case{Bytes{3, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4}, false},
          Case{Bytes{7}, false}}) {
        std::optional<std::span<const std::uint8_t>> view;
        if (c.value) {
            view = std::span<const std::uint8_t>(*c.value);
        }
        EXPECT_EQ(startupApproved(view), c.approved);
    }
    EXPECT_EQ(runValueData("C:\\Program Files\\T\\tarvik-mouse.exe"),
              std::wstring(L"\"C:\\Program Files\\T\\tarvik-mouse.exe\" --hidden"));
}

}  // namespace
}  // namespace tarvik
