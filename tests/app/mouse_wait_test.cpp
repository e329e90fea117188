#include "app/window_start/mouse_wait.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/engine/engine_fixture.h"
#include "tests/support/wait_until.h"

namespace tarvik {
namespace {

using std::chrono::milliseconds;
using Step = MouseWait::Step;

class RealClock final : public Clock {
  public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepUntil(TimePoint deadline) override { std::this_thread::sleep_until(deadline); }
};

class ArrivalCounter final : public CountingDriverHooks {
  public:
    void mouseArrived() override { ++arrivals; }
    std::atomic<int> arrivals = 0;
};

// The window program's shell against the mouse in-process, with its threads
// running as after start-up.
struct WaitFixture {
    explicit WaitFixture(bool plugged, bool hidden) : mouse(options(plugged)), wait(shell, hidden) {
        hooks.driver = &shell.driver();
        EXPECT_TRUE(shell.loadFiles());
        shell.startThreads();
    }
    static VirtualMouse::Options options(bool plugged) {
        VirtualMouse::Options options;
        options.plugged = plugged;
        return options;
    }
    // A mouse that arrives, as the window's thread hears of it.
    Step plugIn() {
        const int before = hooks.arrivals;
        mouse.plug();
        EXPECT_TRUE(waitUntil([&] { return hooks.arrivals > before; }));
        ShellResult sent;
        return wait.mouseArrived(sent);
    }
    Step unplug() {
        const int before = hooks.removals;
        mouse.unplug();
        EXPECT_TRUE(waitUntil([&] { return hooks.removals > before; }));
        return wait.mouseRemoved();
    }

    TempFolder folder;
    VirtualMouse mouse;
    RealClock clock;
    RecordingInputSynth synth;
    RecordingLauncher launcher;
    ArrivalCounter hooks;
    AppShell shell{ProgramPaths{folder.path()}, {mouse, synth, launcher, clock, nullptr}, &hooks};
    MouseWait wait;
};

TEST(MouseWaitTest, WithoutTheMouseAtStartAHiddenStartWaitsAndOneByHandEnds) {
    struct Case {
        bool plugged;
        bool hidden;
        Step step;
        bool waitingShown;
    };
    for (const Case& c :
         {Case{true, false, Step::Working, false}, Case{true, true, Step::Working, false},
          Case{false, false, Step::End, false}, Case{false, true, Step::Waiting, true}}) {
        WaitFixture fixture(c.plugged, c.hidden);
        ShellResult result;
        EXPECT_EQ(fixture.wait.connectAtStart(result), c.step) << c.plugged << c.hidden;
        EXPECT_EQ(bool(result), c.plugged);
        if (!c.plugged) {
            EXPECT_EQ(result.message, fixture.shell.text(UserText::NoMouse));
        }
        EXPECT_EQ(fixture.shell.statusNotice() == fixture.shell.text(UserText::WaitingForMouse),
                  c.waitingShown);
    }
}

// Started hidden before the mouse: it is taken on when it comes, and after
// each removal what the program held is released and it waits again.
TEST(MouseWaitTest, AHiddenStartTakesTheMouseOnWhenItComesAndWaitsAgainAfterARemoval) {
    WaitFixture fixture(false, true);
    ShellResult result;
    ASSERT_EQ(fixture.wait.connectAtStart(result), Step::Waiting);
    fixture.shell.macros().loadFrom(std::vector<MacroRecord>{makeMacro(
        {"hold",
         {{16, kActionDown, 10}, {kLeftButtonCode, kActionDown, 60000}, {16, kActionUp, 10}}})});
    {
        auto held = fixture.shell.store().lock();
        fixture.shell.store().state().settings.buttonFunction[1] = 41;
    }

    for (int round = 0; round < 2; ++round) {
        fixture.mouse.clearFeatureReports();
        ASSERT_EQ(fixture.plugIn(), Step::Working) << round;
        EXPECT_EQ(fixture.shell.statusNotice(), "") << round;
        EXPECT_FALSE(fixture.mouse.featureReports().empty()) << "the configuration is sent";

        // The driver works again: a macro button plays and holds Shift.
        fixture.mouse.release();
        ASSERT_TRUE(waitUntil([&] { return fixture.shell.driver().driverWorking.load(); }));
        fixture.synth.clear();
        fixture.mouse.press(2);
        ASSERT_TRUE(fixture.synth.waitForEvents(2, milliseconds(5000))) << round;
        EXPECT_TRUE(fixture.shell.heldInput().anythingHeld());

        EXPECT_EQ(fixture.unplug(), Step::Waiting) << round;
        EXPECT_FALSE(fixture.shell.heldInput().anythingHeld()) << round;
        const std::vector<std::string> sent = fixture.synth.descriptions();
        ASSERT_EQ(sent.size(), 4u) << round;
        EXPECT_EQ(sent[2], "key 16 up scan 0x2a");
        EXPECT_EQ(sent[3], "left up");
        EXPECT_EQ(fixture.shell.statusNotice(), fixture.shell.text(UserText::WaitingForMouse));
    }
}

TEST(MouseWaitTest, StartedByHandTheRemovalEndsTheProgram) {
    WaitFixture fixture(true, false);
    ShellResult result;
    ASSERT_EQ(fixture.wait.connectAtStart(result), Step::Working);
    EXPECT_EQ(fixture.unplug(), Step::End);
    // A later arrival does not bring an ended program back.
    EXPECT_EQ(fixture.plugIn(), Step::End);
}

}  // namespace
}  // namespace tarvik
