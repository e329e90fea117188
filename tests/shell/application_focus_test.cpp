// The configuration following the program in front, through the shell: the
// virtual mouse receives the bound configuration, and config.ini keeps the
// user's CurConfig.
#include <gtest/gtest.h>

#include "core/feature_reports.h"
#include "core/mouse_identity.h"
#include "device/input_reader.h"
#include "platform/virtual/manual_clock.h"
#include "platform/virtual/recording_input_synth.h"
#include "platform/virtual/recording_launcher.h"
#include "platform/virtual/scripted_focus_source.h"
#include "platform/virtual/virtual_mouse.h"
#include "shell/app_shell.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"
#include "storage/settings_file.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

using std::chrono::milliseconds;

constexpr std::uint32_t kOwnPid = 4242;

class ApplicationFocusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Configuration 3 differs from 1 in its fire time, whose report ends
        // every send step.
        IniDocument doc;
        writeCurConfig(doc, 1);
        writeUiLanguage(doc, UiLanguage::English);
        DeviceSettings three;
        three.fireTime = 160;
        writeConfiguration(doc, configurationSection(3), three);
        ASSERT_TRUE(saveIniFile(paths.settingsFile(), doc));
        MacroRecord macro;
        macro.setName("m");
        MacroStore macros;
        macros.loadFrom(std::vector<MacroRecord>{macro});
        ASSERT_TRUE(saveMacroFile(macros, paths.macroFile(UiLanguage::English)));
        ASSERT_TRUE(shell.loadFiles());
        ASSERT_TRUE(shell.connect(false));
        ASSERT_TRUE(shell.sendConfiguration());
        // The source reports straight to the shell; the test settles the
        // focus itself instead of the shell's thread, on the manual clock.
        ASSERT_TRUE(focus.start([this](const FocusedProgram& p) { shell.focusChanged(p); }));
        mouse.clearFeatureReports();
    }

    // The focus moves, and stays long enough to count.
    void focusAndSettle(FocusedProgram program) {
        ASSERT_TRUE(focus.focus(program));
        clock.advance(kFocusSettleTime);
        shell.settleFocus();
    }
    std::string lastReport() const {
        const auto sent = mouse.featureReports();
        return sent.empty() ? "" : hexBytes(sent.back());
    }
    std::string fireTimeSent(int fireTime) const {
        return hexBytes(fireTimeReport(fireTime, kDefaultFeatureReportLength));
    }
    int curConfigOnDisk() const { return readCurConfig(loadIniFileOrEmpty(paths.settingsFile())); }

    TempFolder folder;
    ProgramPaths paths{folder.path()};
    VirtualMouse mouse;
    ManualClock clock;
    RecordingInputSynth synth{&clock};
    RecordingLauncher launcher;
    ScriptedFocusSource focus{kOwnPid};
    AppShell shell{paths, {mouse, synth, launcher, clock, nullptr, nullptr, &focus}, nullptr};
};

TEST_F(ApplicationFocusTest, TheBoundConfigurationFollowsTheFocusAndCurConfigStays) {
    ASSERT_TRUE(shell.bindApplication("game.exe", 3));

    focusAndSettle({"game.exe", "", 100});
    EXPECT_EQ(lastReport(), fireTimeSent(160)) << "configuration 3 was sent";
    DriverStatus status = shell.status();
    EXPECT_EQ(status.curConfig, 3);
    EXPECT_EQ(status.userConfig, 1);
    ASSERT_TRUE(status.application);
    EXPECT_EQ(status.application->program, "game.exe");
    EXPECT_EQ(curConfigOnDisk(), 1) << "an automatic switch is not the user's choice";
    EXPECT_EQ(shell.statusNotice(), "Profile 3 · game.exe") << "the window says what and why";

    mouse.clearFeatureReports();
    focusAndSettle({"tarvik-mouse", "", kOwnPid});
    EXPECT_TRUE(mouse.featureReports().empty()) << "the own window changes nothing";

    focusAndSettle({"bash", "", 200});
    EXPECT_EQ(lastReport(), fireTimeSent(DeviceSettings{}.fireTime)) << "configuration 1 again";
    status = shell.status();
    EXPECT_EQ(status.curConfig, 1);
    EXPECT_FALSE(status.application);
    EXPECT_EQ(curConfigOnDisk(), 1);
    EXPECT_EQ(shell.statusNotice(), "");
}

TEST_F(ApplicationFocusTest, TheUsersChoiceDuringABindingIsKept) {
    ASSERT_TRUE(shell.bindApplication("game.exe", 3));
    focusAndSettle({"game.exe", "", 100});
    ASSERT_TRUE(shell.selectConfiguration(2, true));
    EXPECT_EQ(curConfigOnDisk(), 2);
    EXPECT_FALSE(shell.status().application);

    focusAndSettle({"bash", "", 200});
    EXPECT_EQ(shell.status().curConfig, 2) << "the user's choice comes back, not the old one";
}

TEST_F(ApplicationFocusTest, NoSwitchWhileAButtonIsHeld) {
    ASSERT_TRUE(shell.bindApplication("game.exe", 3));
    // The activation report, then a press whose release has not come.
    shell.reader().handleReport(std::vector<std::uint8_t>{kInputReportId, 0});
    shell.reader().handleReport(std::vector<std::uint8_t>{kInputReportId, kFirstPressEventCode});
    shell.latch().finishEvent();

    focusAndSettle({"game.exe", "", 100});
    EXPECT_TRUE(mouse.featureReports().empty());
    EXPECT_EQ(shell.status().curConfig, 1);

    shell.reader().handleReport(std::vector<std::uint8_t>{kInputReportId, kReleaseEventCode});
    clock.advance(kBusyRetryTime);
    shell.settleFocus();
    EXPECT_EQ(shell.status().curConfig, 3) << "the change waited for the release";
}

TEST_F(ApplicationFocusTest, BindingsLiveInTheirOwnFileAndAreReadAtStart) {
    ASSERT_TRUE(shell.bindApplication("  C:\\Games\\Game.exe ", 3));
    ASSERT_TRUE(shell.bindApplication("Firefox", 2));
    ASSERT_TRUE(shell.unbindApplication("Firefox"));
    EXPECT_FALSE(shell.unbindApplication("Firefox"));
    EXPECT_EQ(shell.bindApplication("\n", 3).status, 2);
    EXPECT_EQ(shell.bindApplication("x", 6).status, 2);
    EXPECT_FALSE(loadIniFileOrEmpty(paths.settingsFile()).hasSection("Applications"));

    AppShell again{paths, {mouse, synth, launcher, clock}, nullptr};
    ASSERT_TRUE(again.loadFiles());
    EXPECT_EQ(again.applicationBindings().list(),
              (std::vector<ApplicationBinding>{{"Game.exe", 3}}));
}

TEST_F(ApplicationFocusTest, ABindingsFileThatCannotBeReadIsNeverReplaced) {
    // Larger than any profile file may be: refused unread.
    const std::string tooLarge(kMaxProfileFileBytes + 1, ';');
    ASSERT_TRUE(replaceFileAtomically(paths.applicationsFile(), tooLarge));
    EXPECT_FALSE(shell.bindApplication("game.exe", 3));
    EXPECT_FALSE(shell.unbindApplication("game.exe"));
    EXPECT_EQ(readFileBytes(paths.applicationsFile()).value_or(""), "") << "still too large";
    EXPECT_EQ(std::filesystem::file_size(paths.applicationsFile()), tooLarge.size());
    EXPECT_TRUE(shell.applicationBindings().empty());
}

}  // namespace
}  // namespace tarvik
