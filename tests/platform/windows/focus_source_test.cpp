// The foreground hook with real windows brought to the front in turn, and the
// configuration of a virtual mouse following them. Needs real windows, so it
// runs under Wine with a display of its own (run-with-display.sh).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/feature_reports.h"
#include "core/mouse_identity.h"
#include "platform/system.h"
#include "platform/virtual/recording_input_synth.h"
#include "platform/virtual/recording_launcher.h"
#include "platform/virtual/virtual_mouse.h"
#include "shell/app_shell.h"
#include "storage/profile_file.h"
#include "storage/settings_file.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// Handles this thread's messages for a while.
void pump(std::chrono::milliseconds time) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(time.count());
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// Pumps until `done` or about five seconds have passed.
bool pumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 250; ++i) {
        if (done()) {
            return true;
        }
        pump(20ms);
    }
    return done();
}

HWND makeWindow(const wchar_t* windowClass) {
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = windowClass;
    RegisterClassW(&type);
    return CreateWindowExW(0, windowClass, windowClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                           200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void bringToFront(HWND window) {
    SetForegroundWindow(window);
    SetFocus(window);
}

class ForegroundTest : public testing::Test {
  protected:
    void SetUp() override {
        game_ = makeWindow(L"TarvikGameWindow");
        other_ = makeWindow(L"TarvikOtherWindow");
        ASSERT_NE(game_, nullptr) << "no window: is there a display?";
        ASSERT_NE(other_, nullptr);
        bringToFront(other_);
        pump(100ms);
    }
    void TearDown() override {
        DestroyWindow(game_);
        DestroyWindow(other_);
    }

    HWND game_ = nullptr;
    HWND other_ = nullptr;
};

TEST_F(ForegroundTest, ReportsTheProgramOfEachWindowBroughtToTheFront) {
    const auto source = makeSystemFocusSource();
    EXPECT_EQ(source->kind(), "Windows");
    std::mutex mutex;
    std::vector<FocusedProgram> seen;
    ASSERT_TRUE(source->start([&](const FocusedProgram& program) {
        const std::lock_guard lock(mutex);
        seen.push_back(program);
    }));
    const auto last = [&] {
        const std::lock_guard lock(mutex);
        return seen.empty() ? FocusedProgram{} : seen.back();
    };
    bringToFront(game_);
    const auto classes = [&] {
        const std::lock_guard lock(mutex);
        std::string list;
        for (const FocusedProgram& program : seen) {
            list += "[" + program.windowClass + " " + program.executable + "] ";
        }
        return list;
    };
    ASSERT_TRUE(pumpUntil([&] { return last().windowClass == "TarvikGameWindow"; }))
        << classes() << (GetForegroundWindow() == game_ ? "game in front" : "game not in front");
    const FocusedProgram game = last();
    EXPECT_EQ(game.processId, GetCurrentProcessId());
    EXPECT_EQ(game.processId, source->ownProcessId());
    EXPECT_NE(game.executable.find(".exe"), std::string::npos) << game.executable;
    EXPECT_EQ(game.executable.find('\\'), std::string::npos) << "the file name only";

    bringToFront(other_);
    EXPECT_TRUE(pumpUntil([&] { return last().windowClass == "TarvikOtherWindow"; }));
    source->stop();
}

// The source as the program's owner uses it: this process's windows would be
// its own, so the switch is told another process owns them.
class ForeignWindows final : public FocusSource {
  public:
    explicit ForeignWindows(std::unique_ptr<FocusSource> source) : source_(std::move(source)) {}
    bool start(Listener listener) override { return source_->start(std::move(listener)); }
    void stop() override { source_->stop(); }
    std::string_view kind() const override { return source_->kind(); }
    std::uint32_t ownProcessId() const override { return 0; }

  private:
    std::unique_ptr<FocusSource> source_;
};

TEST_F(ForegroundTest, TheConfigurationFollowsTheWindowInFront) {
    TempFolder folder;
    const ProgramPaths paths(folder.path());
    IniDocument doc;
    writeCurConfig(doc, 1);
    DeviceSettings three;
    three.fireTime = 160;
    writeConfiguration(doc, configurationSection(3), three);
    ASSERT_TRUE(saveIniFile(paths.settingsFile(), doc));

    VirtualMouse mouse;
    const auto clock = makeSteadyClock();
    RecordingInputSynth synth{clock.get()};
    RecordingLauncher launcher;
    ForeignWindows focus(makeSystemFocusSource());
    AppShell shell(paths, {mouse, synth, launcher, *clock, nullptr, nullptr, &focus}, nullptr);
    ASSERT_TRUE(shell.loadFiles());
    ASSERT_TRUE(shell.connect(false));
    ASSERT_TRUE(shell.bindApplication("TarvikGameWindow", 3));
    ASSERT_TRUE(shell.startFollowingFocus());

    const auto fireTimeSent = [&](int fireTime) {
        const auto sent = mouse.featureReports();
        return !sent.empty() &&
               sent.back() == fireTimeReport(fireTime, kDefaultFeatureReportLength);
    };
    bringToFront(game_);
    ASSERT_TRUE(pumpUntil([&] { return fireTimeSent(160); }));
    EXPECT_EQ(shell.status().curConfig, 3);
    bringToFront(other_);
    ASSERT_TRUE(pumpUntil([&] { return fireTimeSent(DeviceSettings{}.fireTime); }));
    EXPECT_EQ(shell.status().curConfig, 1);
    EXPECT_EQ(readCurConfig(loadIniFileOrEmpty(paths.settingsFile())), 1);
    shell.stopFollowingFocus();
}

}  // namespace
}  // namespace tarvik
