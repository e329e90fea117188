// The capture that falls back to the keys of the program's own window when
// the desktop-wide capture cannot start, with the recorder over it.
#include "recorder/own_window_fallback.h"
#include "platform/virtual/scripted_keyboard_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

#include "platform/virtual/manual_clock.h"
#include "recorder/macro_recorder.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

class OwnWindowFallbackTest : public ::testing::Test {
  protected:
    OwnWindowFallbackTest() { store.addMacro("first"); }

    void runQueue() {
        while (!queue.empty()) {
            auto next = std::move(queue.front());
            queue.pop_front();
            next();
        }
    }
    std::vector<MacroEvent> events() const {
        std::vector<MacroEvent> result;
        const auto record = store.record(0);
        for (int k = 0; k < record->eventCount; ++k) {
            result.push_back(record->event(k));
        }
        return result;
    }

    ManualClock clock;
    ScriptedKeyboardCapture desktop;
    std::vector<bool> notices;
    OwnWindowFallbackCapture capture{desktop, clock, [this](bool on) { notices.push_back(on); }};
    MacroStore store;
    std::deque<std::function<void()>> queue;
    MacroRecorder recorder{store, capture,
                           [this](std::function<void()> f) { queue.push_back(std::move(f)); }};
};

TEST_F(OwnWindowFallbackTest, RefusedDesktopCaptureRecordsTheOwnWindowsKeysAndSaysSo) {
    desktop.refuse = true;
    ASSERT_TRUE(recorder.start(0, "typed"));
    EXPECT_TRUE(capture.ownWindowActive());
    EXPECT_EQ(capture.reach(), KeyboardCapture::Reach::OwnWindow);
    EXPECT_EQ(capture.problem(), "the keyboard is taken");
    EXPECT_EQ(notices, std::vector<bool>{true});

    capture.ownWindowKey(0x41, true);
    clock.advance(120ms);
    capture.ownWindowKey(0x41, true);  // an auto-repeat
    capture.ownWindowKey(0x41, false);
    clock.advance(500ms);
    capture.ownWindowKey(0x42, true);
    runQueue();
    recorder.endRecording();
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    EXPECT_FALSE(capture.ownWindowActive());

    const std::vector<MacroEvent> expected = {
        {0x41, kActionDown, 120}, {0x41, kActionUp, 500}, {0x42, kActionDown, 30}};
    EXPECT_EQ(events(), expected);
    // Once stopped, the own window's keys record nothing.
    capture.ownWindowKey(0x43, true);
    runQueue();
    EXPECT_EQ(events().size(), 3u);
    EXPECT_EQ(desktop.stops, 0) << "the desktop capture never ran";
}

TEST_F(OwnWindowFallbackTest, DesktopCaptureWhenItStartsAndOwnWindowKeysAreIgnored) {
    ASSERT_TRUE(recorder.start(0, "grabbed"));
    EXPECT_TRUE(desktop.running);
    EXPECT_FALSE(capture.ownWindowActive());
    EXPECT_TRUE(notices.empty());

    capture.ownWindowKey(0x41, true);
    desktop.deliver({0x42, true, clock.now()});
    runQueue();
    recorder.endRecording();
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].code, 0x42);
    EXPECT_FALSE(desktop.running);
    EXPECT_EQ(desktop.stops, 1);
    // A second start while one runs is refused; after stop it works again.
    ASSERT_TRUE(capture.start([](const CapturedKey&) {}));
    EXPECT_FALSE(capture.start([](const CapturedKey&) {}));
    capture.stop();
    capture.stop();
    EXPECT_EQ(desktop.stops, 2);
}

}  // namespace
}  // namespace tarvik
