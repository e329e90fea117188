#include "shell/app_shell.h"

#include <thread>

#include "tests/engine/engine_fixture.h"
#include "tests/support/wait_until.h"

namespace tarvik {
namespace {

using std::chrono::milliseconds;

MacroEvent down(std::uint8_t code, std::uint16_t delay) {
    return {code, kActionDown, delay};
}
MacroEvent up(std::uint8_t code, std::uint16_t delay) {
    return {code, kActionUp, delay};
}

// Reader and engine threads running against the virtual mouse.
class AppShellTest : public EngineFixture {
  protected:
    void SetUp() override {
        store.load();
        session.startThreads();  // before the mouse is found, as at start-up
        ASSERT_TRUE(session.connect());
    }
    // The activation report, and the reader done with it (hooks called).
    void activate() {
        const int before = hooks.activations;
        mouse.release();
        ASSERT_TRUE(waitUntil([&] { return hooks.activations > before; }));
        ASSERT_TRUE(session.driver().driverWorking);
    }
    bool idle() { return !session.latch().pending(); }
    // Presses a button and waits until its action is done.
    void click(int button) {
        const auto latched = session.latch().latchedCount();
        mouse.press(button);
        ASSERT_TRUE(waitUntil([&] { return session.latch().latchedCount() > latched; }));
        ASSERT_TRUE(waitUntil([&] { return idle(); }));
    }
    // During a macro's delay, once the clock reaches `at`: `during` happens,
    // and the macro goes on when the reader has turned it into a stop request.
    void duringMacro(milliseconds at, std::function<void()> during) {
        const auto start = clock.now();
        clock.setSleepHook([this, start, at, during, done = false](Clock::TimePoint now) mutable {
            if (!done && now - start >= at) {
                done = true;
                during();
                EXPECT_TRUE(waitUntil([&] { return session.latch().stopRequested(); }));
            }
        });
    }
};

TEST_F(AppShellTest, TheDefaultConfigurationWaitsForButtonSixThenStepsTheDpi) {
    session.sendConfiguration();
    EXPECT_FALSE(session.driver().driverWorking);
    EXPECT_EQ(session.driver().activationButton, 6);
    mouse.clearFeatureReports();

    mouse.press(6);  // dropped while waiting
    activate();
    EXPECT_EQ(hooks.activations, 1);
    EXPECT_EQ(session.latch().latchedCount(), 0u);

    click(7);  // DpiUp
    click(7);
    click(6);  // DpiDown
    EXPECT_EQ(reports(),
              (std::vector<std::string>{"07 09 01 A0 00 00 00 00 00", "07 09 02 C0 00 00 00 00 00",
                                        "07 09 01 A0 00 00 00 00 00"}));
    EXPECT_EQ(settingsOnDisk().readInt("Config1", "DPI_LEVEL", 5), 1);
}

TEST_F(AppShellTest, MacroModeOneStopsOnTheRelease) {
    loadMacros({{"held", {down('A', 10), up('A', 10)}}});
    DeviceSettings settings;
    settings.buttonFunction[1] = 41;
    settings.macroMode = 1;
    store.state().settings = settings;
    session.sendConfiguration();
    activate();
    synth.clear();

    duringMacro(milliseconds(1000), [&] { mouse.release(); });
    click(2);
    EXPECT_EQ(synth.eventCount(), 100u) << "50 plays of a 20 ms macro in one second";
    EXPECT_FALSE(session.latch().stopRequested());
}

TEST_F(AppShellTest, MacroModeZeroStopsOnAnotherPressWhichIsNotCarriedOut) {
    loadMacros({{"repeat", {down('A', 10), up('A', 10)}, 1, 1000}});
    DeviceSettings settings;
    settings.buttonFunction[1] = 41;
    settings.buttonFunction[2] = 38;  // calculator
    store.state().settings = settings;
    session.sendConfiguration();
    activate();
    synth.clear();

    duringMacro(milliseconds(95), [&] {
        mouse.release();  // does nothing in mode 0
        mouse.press(3);
    });
    click(2);
    EXPECT_EQ(synth.eventCount(), 10u) << "the running delay ends, then the macro";
    EXPECT_TRUE(launcher.requests().empty());

    // The macro's own button stops it the same way.
    synth.clear();
    duringMacro(milliseconds(35), [&] { mouse.press(2); });
    click(2);
    EXPECT_EQ(synth.eventCount(), 4u);
    EXPECT_EQ(session.latch().latchedCount(), 2u);
}

TEST_F(AppShellTest, MalformedReportsChangeNothing) {
    DeviceSettings settings;
    settings.buttonFunction[2] = 38;
    store.state().settings = settings;
    session.sendConfiguration();
    activate();
    mouse.clearFeatureReports();

    // Presses of key numbers no button has are latched and come to nothing.
    for (const std::uint8_t code : {std::uint8_t{0xF7}, std::uint8_t{0xFF}}) {
        const auto latched = session.latch().latchedCount();
        mouse.sendInputReport({6, code});
        ASSERT_TRUE(waitUntil([&] { return session.latch().latchedCount() > latched; }));
        ASSERT_TRUE(waitUntil([&] { return idle(); }));
    }
    mouse.sendInputReport({6});
    mouse.sendInputReport({});
    mouse.sendInputReport(std::vector<std::uint8_t>(300, 0xEE));
    mouse.sendInputReport({6, 0x42, 1, 2, 3});
    mouse.sendInputReport({6, 0xF0});
    click(3);  // a real press after them still works
    EXPECT_EQ(launcher.requests(), (std::vector<std::string>{"calculator"}));
    EXPECT_EQ(session.latch().latchedCount(), 3u);
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(session.driver().driverWorking);
}

TEST_F(AppShellTest, ARemovalDuringAMacroEndsCleanly) {
    loadMacros({{"long", {down('A', 10), up('A', 10)}, 1, 65535}});
    DeviceSettings settings;
    settings.buttonFunction[1] = 41;
    store.state().settings = settings;
    session.sendConfiguration();
    activate();

    std::atomic<bool> removedDuringMacro = false;
    const auto start = clock.now();
    clock.setSleepHook([&](Clock::TimePoint now) {
        if (!removedDuringMacro && now - start >= milliseconds(50)) {
            mouse.unplug();
            removedDuringMacro = true;
        }
    });
    mouse.press(2);
    ASSERT_TRUE(waitUntil([&] { return removedDuringMacro.load(); }));
    EXPECT_EQ(hooks.removals, 1);
    EXPECT_FALSE(session.link().connected());
    session.stopThreads();  // the program ends at once: the macro with it
    EXPECT_EQ(settingsOnDisk().readInt("Init", "CurConfig", 5), 1);
}

TEST_F(AppShellTest, TheCloseSequenceReleasesAltSendsShutdownAndRestoresTheDesktop) {
    RecordingDesktopSettings own({14, 5});
    AppShell closing(ProgramPaths{folder.path()}, {mouse, synth, launcher, clock, &own}, nullptr);
    ASSERT_TRUE(closing.loadFiles());
    closing.startThreads();
    ASSERT_TRUE(closing.connect());
    closing.sendConfiguration();
    EXPECT_EQ(own.values().pointerSpeed, 8);
    mouse.clearFeatureReports();
    synth.clear();
    closing.close();
    EXPECT_EQ(synth.descriptions(), std::vector<std::string>(8, "key 18 up scan 0x00"));
    EXPECT_EQ(reports(), (std::vector<std::string>{"07 20 00 00 00 00 00 00 00"}));
    EXPECT_EQ(own.values().pointerSpeed, 14);
    EXPECT_EQ(own.values().wheelScrollLines, 5);
}

// Real time, so that a macro's delay really lasts while the test acts.
class RealClock final : public Clock {
  public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepUntil(TimePoint deadline) override { std::this_thread::sleep_until(deadline); }
};

// A macro that holds Shift and the left button in a long delay when the
// program closes, or when the mouse is unplugged: both are released, and only
// the close sequence sends the shutdown report.
TEST(AppShellEndTest, ClosingOrUnpluggingDuringAMacroLeavesNothingPressed) {
    for (const bool unplug : {false, true}) {
        TempFolder folder;
        VirtualMouse mouse;
        RealClock clock;
        RecordingInputSynth synth;
        RecordingLauncher launcher;
        CountingDriverHooks hooks;
        AppShell shell(ProgramPaths{folder.path()}, {mouse, synth, launcher, clock, nullptr},
                       &hooks);
        hooks.driver = &shell.driver();
        ASSERT_TRUE(shell.loadFiles());
        shell.macros().loadFrom(std::vector<MacroRecord>{
            makeMacro({"hold", {down(16, 10), down(kLeftButtonCode, 60000), up(16, 10)}})});
        DeviceSettings settings;
        settings.buttonFunction[1] = 41;
        {
            auto held = shell.store().lock();
            shell.store().state().settings = settings;
        }
        shell.startThreads();
        ASSERT_TRUE(shell.connect());
        shell.sendConfiguration();
        mouse.release();  // activation
        ASSERT_TRUE(waitUntil([&] { return shell.driver().driverWorking.load(); }));
        synth.clear();
        mouse.clearFeatureReports();

        mouse.press(2);
        ASSERT_TRUE(synth.waitForEvents(2, milliseconds(5000)));  // Shift and left are down
        if (unplug) {
            mouse.unplug();
            ASSERT_TRUE(waitUntil([&] { return hooks.removals > 0; }));
            shell.endAfterRemoval();
        } else {
            shell.close();
        }
        const char* path = unplug ? "unplugged" : "closed";
        EXPECT_FALSE(shell.heldInput().anythingHeld()) << path;
        const std::vector<std::string> sent = synth.descriptions();
        ASSERT_GE(sent.size(), 4u) << path;
        EXPECT_EQ(std::vector<std::string>(sent.begin() + 2, sent.begin() + 4),
                  (std::vector<std::string>{"key 16 up scan 0x2a", "left up"}))
            << path;
        EXPECT_EQ(sent.size(), unplug ? 4u : 12u) << "the close sequence adds eight Alt releases";
        EXPECT_EQ(mouse.featureReports().size(), unplug ? 0u : 1u) << path;
    }
}

}  // namespace
}  // namespace tarvik
