#include "device/input_reader.h"

#include <gtest/gtest.h>

#include "core/device_settings.h"
#include "platform/virtual/virtual_mouse.h"
#include "tests/support/wait_until.h"

namespace tarvik {
namespace {

using Report = std::vector<std::uint8_t>;

class InputReaderTest : public ::testing::Test {
  protected:
    InputReader::Hooks hooks() {
        return {[this] { return macroMode; }, [this] { ++activations; }};
    }
    void waitFor(int button) {
        driver.driverWorking = false;
        driver.activationButton = button;
        driver.activationPromptVisible = true;
        driver.blinkStarted = true;
    }

    VirtualMouse mouse;
    HidLink link{mouse};
    DriverState driver;
    ButtonEventLatch latch;
    std::int32_t macroMode = 0;
    int activations = 0;
    InputReader reader{link, driver, latch, hooks()};
};

TEST_F(InputReaderTest, WhileWaitingOnlyTheActivationReportCounts) {
    waitFor(6);
    reader.handleReport(Report{6, 0xF6});
    reader.handleReport(Report{5, 0x00});
    EXPECT_FALSE(latch.pending()) << "a press is dropped while waiting";
    EXPECT_FALSE(driver.driverWorking) << "only report ID 6 activates";
    EXPECT_EQ(activations, 0);

    reader.handleReport(Report{6, 0x00, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(driver.driverWorking);
    EXPECT_FALSE(driver.activationPromptVisible);
    EXPECT_FALSE(driver.blinkStarted);
    EXPECT_EQ(activations, 1);
    EXPECT_FALSE(latch.stopRequested()) << "the activation is not also a release";
}

TEST_F(InputReaderTest, PressesReleasesAndStopsFollowTheMacroMode) {
    struct Step {
        Report report;
        bool pending;
        std::uint8_t eventCode;
        bool stop;
    };
    struct Case {
        const char* name;
        std::int32_t macroMode;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a press latches its code", 0, {{{6, 0xF6}, true, 0xF6, false}}},
        {"mode 0: a further press stops, the first code stays",
         0,
         {{{6, 0xF6}, true, 0xF6, false}, {{6, 0xF1}, true, 0xF6, true}}},
        {"mode 0: a release does nothing", 0, {{{6, 0x00}, false, 0, false}}},
        {"mode 1: a release stops",
         1,
         {{{6, 0xF2}, true, 0xF2, false}, {{6, 0}, true, 0xF2, true}}},
        {"mode 1: a second press does nothing",
         1,
         {{{6, 0xF2}, true, 0xF2, false}, {{6, 0xF9}, true, 0xF2, false}}},
        {"0xF0 is neither press nor release", 1, {{{6, 0xF0}, false, 0, false}}},
        {"other codes are ignored", 1, {{{6, 0x42}, false, 0, false}}},
        {"a one-byte report is no report", 1, {{{6}, false, 0, false}}},
        {"long reports count by byte 1", 0, {{Report(64, 0xF8), true, 0xF8, false}}},
        {"report 06 00 while working is a release", 1, {{{6, 0}, false, 0, true}}},
    };
    for (const Case& c : cases) {
        ButtonEventLatch fresh;
        DriverState working;
        std::int32_t mode = c.macroMode;
        InputReader r(link, working, fresh, {[&] { return mode; }, [] {}});
        for (const Step& step : c.steps) {
            r.handleReport(step.report);
            EXPECT_EQ(fresh.pending(), step.pending) << c.name;
            if (step.pending) {
                EXPECT_EQ(fresh.eventCode(), step.eventCode) << c.name;
            }
            EXPECT_EQ(fresh.stopRequested(), step.stop) << c.name;
        }
    }
}

TEST_F(InputReaderTest, TheThreadReadsTheMouseOnceItIsFoundAndStopsCleanly) {
    reader.start();  // before the mouse is found, as at start-up
    ASSERT_TRUE(link.discover());
    mouse.press(6);
    ASSERT_TRUE(waitUntil([&] { return latch.pending(); }));
    EXPECT_EQ(latch.eventCode(), pressEventCode(6));
    reader.stop();
}

TEST_F(InputReaderTest, AfterAnUnplugTheReaderWaitsForTheNextConnection) {
    ASSERT_TRUE(link.discover());
    reader.start();
    mouse.unplug();
    mouse.plug();
    ASSERT_TRUE(link.discover());
    mouse.press(1);
    ASSERT_TRUE(waitUntil([&] { return latch.pending(); }));
    EXPECT_EQ(latch.eventCode(), 0xF1);
    reader.stop();
}

}  // namespace
}  // namespace tarvik
