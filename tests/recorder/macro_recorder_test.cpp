// The recorder over a scripted keyboard capture and a manual clock: which
// keys become events, their delays, the limits, and when the capture runs.
#include "recorder/macro_recorder.h"
#include "platform/virtual/scripted_keyboard_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

#include "platform/virtual/manual_clock.h"
#include "recorder/key_filter.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

struct Listener : RecorderListener {
    void eventRecorded(int macro, int event) override { seen.push_back({macro, event}); }
    std::vector<std::pair<int, int>> seen;
};

class RecorderTest : public ::testing::Test {
  protected:
    RecorderTest() {
        store.addMacro("first");
        store.addMacro("second");
        recorder.setListener(&listener);
    }

    // Keys reach the window thread when the test runs the queue.
    void runQueue() {
        while (!queue.empty()) {
            auto next = std::move(queue.front());
            queue.pop_front();
            next();
        }
    }
    void key(int code, bool down, std::chrono::milliseconds after = 0ms) {
        clock.advance(after);
        capture.deliver({static_cast<std::uint8_t>(code), down, clock.now()});
        runQueue();
    }
    void tap(int code, std::chrono::milliseconds held = 0ms) {
        key(code, true);
        key(code, false, held);
    }
    std::vector<MacroEvent> recorded(int macro = 1) const {
        std::vector<MacroEvent> events;
        for (int k = 0; k < recorder.recordCount(); ++k) {
            events.push_back(*store.event(macro, k));
        }
        return events;
    }

    MacroStore store;
    ScriptedKeyboardCapture capture;
    ManualClock clock;
    std::deque<std::function<void()>> queue;
    MacroRecorder recorder{store, capture,
                           [this](std::function<void()> f) { queue.push_back(std::move(f)); }};
    Listener listener;
};

constexpr std::uint8_t kA = 'A';
constexpr std::uint8_t kB = 'B';

TEST_F(RecorderTest, DelaysAreTheTimesBetweenKeysAndTheLastIsThirty) {
    ASSERT_TRUE(recorder.start(1, "second"));
    key(kA, true);
    // The first event's delay stays 0 until the second one comes.
    EXPECT_EQ(store.event(1, 0)->delay, 0);
    key(kA, false, 120ms);
    key(kB, true, 500ms);
    key(kB, false, 80ms);
    EXPECT_EQ(recorded(), (std::vector<MacroEvent>{{kA, kActionDown, 120},
                                                   {kA, kActionUp, 500},
                                                   {kB, kActionDown, 80},
                                                   {kB, kActionUp, 30}}));
    EXPECT_EQ(listener.seen, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}}));
    // The events count only once the recording stops.
    EXPECT_EQ(store.record(1)->eventCount, 0);
    recorder.endRecording();
    EXPECT_EQ(store.record(1)->eventCount, 4);
    EXPECT_EQ(store.record(1)->nameUtf8(), "second");
}

TEST_F(RecorderTest, DelaysStayWithinSixteenBits) {
    ASSERT_TRUE(recorder.start(0, "first"));
    key(kA, true);
    key(kA, false, 70s);
    // A key stamped before the previous one (its thread was late) waits 0.
    capture.deliver({kB, true, clock.now() - 5ms});
    runQueue();
    key(kB, false, 65535ms);
    EXPECT_EQ(recorded(0), (std::vector<MacroEvent>{{kA, kActionDown, 65535},
                                                    {kA, kActionUp, 0},
                                                    {kB, kActionDown, 65535},
                                                    {kB, kActionUp, 30}}));
}

TEST_F(RecorderTest, StoppingAfterOneEventKeepsItsDelayZero) {
    ASSERT_TRUE(recorder.start(1, "second"));
    key(kA, true);
    recorder.endRecording();
    EXPECT_EQ(store.record(1)->eventCount, 1);
    EXPECT_EQ(store.event(1, 0), (MacroEvent{kA, kActionDown, 0}));
}

TEST_F(RecorderTest, AutoRepeatAndKeysHeldBeforeRecordGiveNothing) {
    ASSERT_TRUE(recorder.start(1, "second"));
    key(kB, false);  // B was down before Record
    key(kA, true);
    key(kA, true, 30ms);
    key(kA, true, 30ms);
    key(kA, false, 30ms);
    key(kA, false);
    EXPECT_EQ(recorded(), (std::vector<MacroEvent>{{kA, kActionDown, 90}, {kA, kActionUp, 30}}));
    EXPECT_EQ(recorder.downCount(), 1);
    EXPECT_EQ(recorder.upCount(), 1);
}

TEST_F(RecorderTest, ATenthHeldKeyIsLeftOutWhole) {
    ASSERT_TRUE(recorder.start(1, "second"));
    for (int code = 'A'; code < 'A' + 10; ++code) {
        key(code, true);
    }
    key('J', true);  // the tenth key repeats
    for (int code = 'A'; code < 'A' + 10; ++code) {
        key(code, false);
    }
    EXPECT_EQ(recorder.recordCount(), 18);
    EXPECT_EQ(recorder.downCount(), 9);
    EXPECT_EQ(recorder.upCount(), 9);
    for (const MacroEvent& event : recorded()) {
        EXPECT_NE(event.code, 'J');
    }
    // Once released, the key is recorded again.
    tap('J');
    EXPECT_EQ(recorded().back(), (MacroEvent{'J', kActionUp, 30}));
}

TEST_F(RecorderTest, KeyDownsStopAt108AndEventsAt216) {
    ASSERT_TRUE(recorder.start(1, "second"));
    for (int i = 0; i < 107; ++i) {
        tap('A' + i % 26);
    }
    key('X', true);  // the 108th down
    key('Y', true);  // one too many: left out
    key('Y', false);
    key('X', false);  // the up of a held key still counts: event 216
    key('Z', true);
    key('Z', false);
    EXPECT_EQ(recorder.recordCount(), kMaxRecordedEvents);
    EXPECT_EQ(recorder.downCount(), kMaxRecordedDowns);
    EXPECT_EQ(recorded(1).back(), (MacroEvent{'X', kActionUp, 30}));
    recorder.endRecording();
    EXPECT_EQ(store.record(1)->eventCount, kMaxRecordedEvents);
}

TEST_F(RecorderTest, CaptureRunsOnlyWhileRecording) {
    EXPECT_FALSE(capture.running);
    ASSERT_TRUE(recorder.start(1, "second"));
    EXPECT_TRUE(capture.running);
    EXPECT_TRUE(store.recording());
    EXPECT_FALSE(recorder.start(0, "first"));  // one recording at a time
    recorder.endRecording();
    EXPECT_FALSE(capture.running);
    EXPECT_FALSE(store.recording());
    recorder.endRecording();
    EXPECT_EQ(capture.stops, 1);

    {
        MacroRecorder second(store, capture, [](std::function<void()> f) { f(); });
        ASSERT_TRUE(second.start(0, "first"));
        EXPECT_TRUE(capture.running);
    }
    EXPECT_FALSE(capture.running);
    EXPECT_FALSE(store.recording());
}

TEST_F(RecorderTest, RefusedCaptureOrMissingMacroRecordsNothing) {
    store.writeEvent(1, 0, {kA, kActionDown, 7});
    store.setEventCount(1, 1);
    capture.refuse = true;
    EXPECT_FALSE(recorder.start(1, "renamed"));
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(store.recording());
    EXPECT_EQ(store.record(1)->eventCount, 1);
    EXPECT_EQ(store.record(1)->nameUtf8(), "second");

    capture.refuse = false;
    EXPECT_FALSE(recorder.start(2, "none"));
    EXPECT_FALSE(capture.running);
}

// A key the capture handed over before the stop belongs to that recording,
// even when the window thread had not come to it yet, and never to the next.
TEST_F(RecorderTest, KeysHandedOverBeforeTheStopCountAndNeverReachTheNextRecording) {
    ASSERT_TRUE(recorder.start(1, "second"));
    capture.deliver({kA, true, clock.now()});
    recorder.endRecording();
    EXPECT_EQ(recorded(), (std::vector<MacroEvent>{{kA, kActionDown, 0}}));
    ASSERT_TRUE(recorder.start(1, "second"));
    capture.deliver({kB, true, clock.now()});
    runQueue();
    EXPECT_EQ(recorded(), (std::vector<MacroEvent>{{kB, kActionDown, 0}}));
}

TEST(KeyFilter, SwallowsEscapeAndEnterDownAndF10AsAKeyOnly) {
    struct Case {
        KeyMessage message;
        std::uint32_t code;
        bool swallowed;
    };
    const Case cases[] = {
        {KeyMessage::KeyDown, 27, true},        {KeyMessage::KeyDown, 13, true},
        {KeyMessage::KeyUp, 27, false},         {KeyMessage::KeyUp, 13, false},
        {KeyMessage::SystemKeyDown, 13, false}, {KeyMessage::KeyDown, 121, true},
        {KeyMessage::KeyUp, 121, true},         {KeyMessage::SystemKeyDown, 121, true},
        {KeyMessage::SystemKeyUp, 121, true},   {KeyMessage::Character, 121, false},
        {KeyMessage::Character, 13, false},     {KeyMessage::KeyDown, 'A', false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowSwallowsKey(c.message, c.code), c.swallowed)
            << static_cast<int>(c.message) << " " << c.code;
    }
}

}  // namespace
}  // namespace tarvik
