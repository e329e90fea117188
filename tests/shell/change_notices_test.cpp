#include "shell/change_notices.h"

#include <fstream>
#include <iterator>

#include "tests/engine/engine_fixture.h"

namespace tarvik {
namespace {

void writeFileBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}
std::string readFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(NoticeText, SaysWhatIsInForceInBothLanguages) {
    struct Case {
        HostChange change;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {{HostChange::Kind::DpiLevel, 2, 1600}, "DPI 2 · 1600", "DPI 档位 2 · 1600"},
        {{HostChange::Kind::Led, 0, 0}, "LED off", "灯光 关"},
        {{HostChange::Kind::Led, 1, 0}, "LED on", "灯光 开"},
        {{HostChange::Kind::Configuration, 4, 0}, "Profile 4", "配置 4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(noticeText(c.change, UiLanguage::English), c.english);
        EXPECT_EQ(noticeText(c.change, UiLanguage::Chinese), c.chinese);
    }
}

// The engine's host functions, carried out in this thread against the
// virtual mouse, each followed by the notice of what it put in force.
class ChangeNoticesTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        DeviceSettings settings;
        settings.buttonFunction[4] = 19;  // button 5: the LED toggle
        settings.buttonFunction[5] = 40;  // button 6: the next configuration
        settings.dpiValue = {1, 2, 4, 0};
        sendConfiguration(settings);
    }
};

TEST_F(ChangeNoticesTest, EachHostFunctionShowsWhatItPutInForce) {
    engine().carryOutButton(7);  // DpiUp from level 0
    engine().carryOutButton(7);
    engine().carryOutButton(7);
    engine().carryOutButton(7);  // at the top: the level stays, and says so again
    engine().carryOutButton(5);
    engine().carryOutButton(5);
    engine().carryOutButton(6);
    EXPECT_EQ(notifier.shown(),
              (std::vector<std::string>{"DPI 2 · 1600", "DPI 3 · 2400", "DPI 4 · 3200",
                                        "DPI 4 · 3200", "LED off", "LED on", "Profile 2"}));
}

TEST_F(ChangeNoticesTest, NoticesFollowTheInterfaceLanguage) {
    IniDocument doc = settingsOnDisk();
    writeUiLanguage(doc, UiLanguage::Chinese);
    ASSERT_TRUE(saveIniFile(store.settingsFile(), doc));
    ASSERT_TRUE(session.loadFiles());
    engine().carryOutButton(7);
    EXPECT_EQ(notifier.shown(), (std::vector<std::string>{"DPI 档位 2 · 1600"}));
}

TEST_F(ChangeNoticesTest, SwitchedOffNothingShowsAndTheNextStartKeepsTheChoice) {
    ASSERT_TRUE(session.setNoticesShown(false));
    engine().carryOutButton(7);
    engine().carryOutButton(5);
    engine().carryOutButton(6);
    EXPECT_TRUE(notifier.shown().empty());
    EXPECT_EQ(settingsOnDisk().read("Init", "SHOW_NOTICE", 5), "0");

    RecordingNotifier later;
    AppShell next{
        ProgramPaths{folder.path()}, {mouse, synth, launcher, clock, &desktop, &later}, nullptr};
    ASSERT_TRUE(next.loadFiles());
    EXPECT_FALSE(next.noticesShown());

    ASSERT_TRUE(session.setNoticesShown(true));
    engine().carryOutButton(7);
    EXPECT_EQ(notifier.shown().size(), 1u);
}

// The original program's settings file has no such key: notices are on, and
// loading writes nothing into the file.
TEST(NoticesSetting, AFileWithoutTheKeyMeansShownAndIsLeftAsItIs) {
    struct Case {
        const char* init;
        bool shown;
    };
    const Case cases[] = {
        {"[Init]\r\nCurConfig=2\r\nVER_SEL=1\r\n", true},
        {"[Init]\r\nCurConfig=2\r\nSHOW_NOTICE=0\r\n", false},
        {"[init]\r\nshow_notice = 1\r\n", true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const auto file = folder.path() / "config.ini";
        writeFileBytes(file, c.init);
        ConfigurationStore store(file);
        ASSERT_EQ(store.load(), FileState::Loaded);
        EXPECT_EQ(store.noticesShown(), c.shown) << c.init;
        EXPECT_EQ(readFileBytes(file), c.init);
    }
}

}  // namespace
}  // namespace tarvik
