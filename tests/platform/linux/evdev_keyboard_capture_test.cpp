// The evdev capture with keyboards of the test's own: a pipe carries the
// events and the test sets which keys are down. This machine has no readable
// keyboard device, so the real EVIOCGRAB is not run here; everything around
// it is: which devices are keyboards, grabbing only once all keys are up,
// reading, timing and mapping the events, and letting go at the stop.
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/key_table.h"
#include "platform/linux/keyboard_capture_backends.h"
#include "platform/linux/unique_fd.h"
#include "platform/linux/xkb_keyboard_layout.h"
#include "platform/virtual/manual_clock.h"
#include "tests/platform/captured_key_log.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// What the test sees of one fake keyboard, shared with the capture's copy.
struct FakeKeyboardState {
    std::atomic<bool> keyDown{false};
    std::atomic<bool> grabbed{false};
    std::atomic<int> grabs{0};
    std::atomic<bool> pressWhileGrabbing{false};  // a key goes down as the grab happens
    UniqueFd writeEnd;
};

class FakeKeyboard final : public EvdevKeyboard {
  public:
    FakeKeyboard(UniqueFd readEnd, std::shared_ptr<FakeKeyboardState> state)
        : readEnd_(std::move(readEnd)), state_(std::move(state)) {}
    int fd() const override { return readEnd_.get(); }
    bool anyKeyDown() override { return state_->keyDown; }
    bool grab() override {
        ++state_->grabs;
        state_->grabbed = true;
        if (state_->pressWhileGrabbing.exchange(false)) {
            state_->keyDown = true;
        }
        return true;
    }
    void ungrab() override { state_->grabbed = false; }
    bool monotonicTimes() const override { return false; }
    std::string name() const override { return "fake"; }

  private:
    UniqueFd readEnd_;
    std::shared_ptr<FakeKeyboardState> state_;
};

class EvdevKeyboardCaptureTest : public testing::Test {
  protected:
    std::shared_ptr<FakeKeyboardState> addKeyboard() {
        auto state = std::make_shared<FakeKeyboardState>();
        keyboards_.push_back(state);
        return state;
    }

    // Opens every added keyboard afresh, as the system does for each start.
    std::unique_ptr<KeyboardCapture> makeCapture() {
        return makeEvdevKeyboardCapture(
            [this](std::string& problem) {
                std::vector<std::unique_ptr<EvdevKeyboard>> opened;
                for (const auto& state : keyboards_) {
                    int ends[2];
                    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
                        problem = "no pipe";
                        return opened;
                    }
                    state->writeEnd.reset(ends[1]);
                    opened.push_back(std::make_unique<FakeKeyboard>(UniqueFd(ends[0]), state));
                }
                if (opened.empty()) {
                    problem = "no keyboards here";
                }
                return opened;
            },
            clock_);
    }

    static void send(FakeKeyboardState& keyboard, std::uint16_t type, std::uint16_t code,
                     std::int32_t value) {
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        ASSERT_EQ(::write(keyboard.writeEnd.get(), &event, sizeof event),
                  static_cast<ssize_t>(sizeof event));
    }
    static void key(FakeKeyboardState& keyboard, std::uint16_t code, std::int32_t value) {
        send(keyboard, EV_KEY, code, value);
        send(keyboard, EV_SYN, SYN_REPORT, 0);
    }

    ManualClock clock_{ManualClock::TimePoint(100s)};
    std::vector<std::shared_ptr<FakeKeyboardState>> keyboards_;
};

TEST_F(EvdevKeyboardCaptureTest, grabsEachKeyboardReadsItsKeysAndLetsGoAtTheStop) {
    auto first = addKeyboard();
    auto second = addKeyboard();
    auto capture = makeCapture();
    EXPECT_EQ(capture->reach(), KeyboardCapture::Reach::Desktop);
    CapturedKeyLog log;
    ASSERT_TRUE(capture->start(log.sink())) << capture->problem();
    ASSERT_TRUE(waitUntil([&] { return first->grabbed && second->grabbed; }));

    key(*first, KEY_A, 1);
    ASSERT_EQ(log.waitFor(1).size(), 1u);
    clock_.advance(250ms);
    key(*first, KEY_A, 2);  // auto-repeat
    key(*first, KEY_A, 0);
    ASSERT_EQ(log.waitFor(3).size(), 3u);
    key(*second, KEY_RIGHTSHIFT, 1);
    send(*second, EV_MSC, MSC_SCAN, 0x36);
    key(*second, BTN_LEFT, 1);  // no key of the table: left out
    key(*second, KEY_RIGHTSHIFT, 0);

    const auto keys = log.waitFor(5);
    EXPECT_EQ(
        CapturedKeyLog::events(keys),
        (std::vector<KeyEvent>{{'A', true}, {'A', true}, {'A', false}, {161, true}, {161, false}}));
    // Without the device's own clock, the time is the clock's when read.
    EXPECT_EQ(keys.front().when, ManualClock::TimePoint(100s));
    EXPECT_EQ(keys.back().when, ManualClock::TimePoint(100s + 250ms));

    capture->stop();
    EXPECT_FALSE(first->grabbed);
    EXPECT_FALSE(second->grabbed);
    capture->stop();
    EXPECT_EQ(log.keys().size(), 5u);

    // A second recording opens and grabs them again.
    ASSERT_TRUE(capture->start(log.sink())) << capture->problem();
    ASSERT_TRUE(waitUntil([&] { return first->grabbed.load(); }));
    key(*first, KEY_B, 1);
    EXPECT_EQ(CapturedKeyLog::events({log.waitFor(6).back()}),
              (std::vector<KeyEvent>{{'B', true}}));
}

TEST_F(EvdevKeyboardCaptureTest, grabsAKeyboardOnlyOnceNoKeyOfItIsDown) {
    auto busy = addKeyboard();
    busy->keyDown = true;  // held since before the recording
    auto capture = makeCapture();
    CapturedKeyLog log;
    ASSERT_TRUE(capture->start(log.sink())) << capture->problem();

    // Its repeats and its release still belong to the desktop.
    key(*busy, KEY_Q, 2);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(busy->grabs, 0);  // not even for a moment: the release would be lost
    busy->keyDown = false;
    key(*busy, KEY_Q, 0);
    ASSERT_TRUE(waitUntil([&] { return busy->grabbed.load(); }));
    key(*busy, KEY_W, 1);
    EXPECT_EQ(CapturedKeyLog::events(log.waitFor(1)), (std::vector<KeyEvent>{{'W', true}}));
    capture->stop();
}

TEST_F(EvdevKeyboardCaptureTest, aKeyPressedWhileGrabbingUndoesTheGrabUntilItIsUp) {
    auto keyboard = addKeyboard();
    keyboard->pressWhileGrabbing = true;
    auto capture = makeCapture();
    CapturedKeyLog log;
    ASSERT_TRUE(capture->start(log.sink())) << capture->problem();
    ASSERT_TRUE(waitUntil([&] { return keyboard->grabs == 1; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(keyboard->grabbed);

    keyboard->keyDown = false;
    key(*keyboard, KEY_E, 0);
    ASSERT_TRUE(waitUntil([&] { return keyboard->grabbed.load(); }));
    EXPECT_EQ(keyboard->grabs, 2);
    capture->stop();
    EXPECT_TRUE(log.keys().empty());
}

TEST_F(EvdevKeyboardCaptureTest, startFailsWithTheReasonWhenThereIsNoKeyboard) {
    auto capture = makeCapture();
    CapturedKeyLog log;
    EXPECT_FALSE(capture->start(log.sink()));
    EXPECT_EQ(capture->problem(), "no keyboards here");
    capture->stop();

    addKeyboard();
    ASSERT_TRUE(capture->start(log.sink()));
    EXPECT_EQ(capture->problem(), "");
    EXPECT_FALSE(capture->start(log.sink()));  // it already runs
    EXPECT_NE(capture->problem().find("already"), std::string::npos);
}

TEST_F(EvdevKeyboardCaptureTest, anUnpluggedKeyboardLeavesTheOthersCaptured) {
    auto leaving = addKeyboard();
    auto staying = addKeyboard();
    auto capture = makeCapture();
    CapturedKeyLog log;
    ASSERT_TRUE(capture->start(log.sink()));
    ASSERT_TRUE(waitUntil([&] { return leaving->grabbed && staying->grabbed; }));
    leaving->writeEnd.reset();  // the read end now reports the end
    key(*staying, KEY_1, 1);
    EXPECT_EQ(CapturedKeyLog::events(log.waitFor(1)), (std::vector<KeyEvent>{{'1', true}}));
    capture->stop();
}

// A key typed just before the stop, that the capture's thread had not read
// yet when the stop came, is still handed over.
TEST_F(EvdevKeyboardCaptureTest, keysTypedBeforeTheStopAreHandedOver) {
    auto keyboard = addKeyboard();
    auto capture = makeCapture();
    CapturedKeyLog log;
    std::mutex busy;
    std::unique_lock holding(busy);
    const auto sink = log.sink();
    // The thread is held up handing over the first key...
    ASSERT_TRUE(capture->start([&](const CapturedKey& key) {
        sink(key);
        const std::lock_guard wait(busy);
    }));
    ASSERT_TRUE(waitUntil([&] { return keyboard->grabbed.load(); }));
    key(*keyboard, KEY_A, 1);
    ASSERT_EQ(log.waitFor(1).size(), 1u);
    // ...while the second is typed and the stop comes.
    key(*keyboard, KEY_A, 0);
    std::thread stopping([&] { capture->stop(); });
    std::this_thread::sleep_for(100ms);
    holding.unlock();
    stopping.join();
    EXPECT_EQ(CapturedKeyLog::events(log.keys()),
              (std::vector<KeyEvent>{{'A', true}, {'A', false}}));
    EXPECT_FALSE(keyboard->grabbed);
}

// EVIOCGBIT bits of the given numbers.
std::vector<std::uint8_t> bitsOf(std::initializer_list<int> numbers, std::size_t size) {
    std::vector<std::uint8_t> bits((size + 7) / 8);
    for (const int n : numbers) {
        bits[static_cast<std::size_t>(n) / 8] |= static_cast<std::uint8_t>(1u << (n % 8));
    }
    return bits;
}

TEST(EvdevKeyboardSelection, onlyDevicesWithKeysAndAllLettersAreKeyboards) {
    std::vector<int> letters;
    for (std::uint8_t letter = 'A'; letter <= 'Z'; ++letter) {
        letters.push_back(evdevCodeOf(letter));
    }
    auto keysWith = [&](std::initializer_list<int> more, int without = -1) {
        std::vector<std::uint8_t> bits((KEY_CNT + 7) / 8);
        for (const int code : letters) {
            if (code != without) {
                bits[code / 8] |= static_cast<std::uint8_t>(1u << (code % 8));
            }
        }
        for (const int code : more) {
            bits[code / 8] |= static_cast<std::uint8_t>(1u << (code % 8));
        }
        return bits;
    };
    const auto keyTypes = bitsOf({EV_SYN, EV_KEY, EV_MSC, EV_LED, EV_REP}, EV_CNT);
    EXPECT_TRUE(isKeyboardDevice(keyTypes, keysWith({KEY_ENTER, KEY_LEFTSHIFT})));
    // No EV_KEY: the key bits mean nothing.
    EXPECT_FALSE(isKeyboardDevice(bitsOf({EV_SYN, EV_REL}, EV_CNT), keysWith({})));
    // A mouse, a power button, a headset's media keys, a keyboard without Z.
    EXPECT_FALSE(isKeyboardDevice(keyTypes, bitsOf({BTN_LEFT, BTN_RIGHT}, KEY_CNT)));
    EXPECT_FALSE(isKeyboardDevice(keyTypes, bitsOf({KEY_POWER}, KEY_CNT)));
    EXPECT_FALSE(
        isKeyboardDevice(keyTypes, bitsOf({KEY_VOLUMEUP, KEY_VOLUMEDOWN, KEY_MUTE}, KEY_CNT)));
    EXPECT_FALSE(isKeyboardDevice(keyTypes, keysWith({}, KEY_Z)));
    // Bits cut short by a device that reports fewer bytes.
    EXPECT_FALSE(isKeyboardDevice(keyTypes, std::vector<std::uint8_t>(4, 0xff)));
    EXPECT_FALSE(isKeyboardDevice({}, {}));
}

TEST(EvdevKeyboardSelection, theProgramsOwnVirtualKeyboardIsLeftOut) {
    // The keys of the program's uinput device: every key of the key table
    // and three mouse buttons, so it looks like any keyboard.
    std::vector<std::uint8_t> keys((KEY_CNT + 7) / 8);
    for (const KeyMapping& mapping : keyMappings()) {
        keys[mapping.evdevCode / 8] |= static_cast<std::uint8_t>(1u << (mapping.evdevCode % 8));
    }
    for (const int button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) {
        keys[button / 8] |= static_cast<std::uint8_t>(1u << (button % 8));
    }
    const auto types = bitsOf({EV_SYN, EV_KEY, EV_REL}, EV_CNT);
    struct Case {
        InputDeviceIdentity identity;
        bool recorded;
    };
    const Case cases[] = {
        {{kOwnInputDeviceName, kOwnInputDevicePhys, BUS_VIRTUAL}, false},
        {{"AT Translated Set 2 keyboard", "isa0060/serio0/input0", BUS_I8042}, true},
        // Another program's virtual keyboard, an on-screen one: its keys are
        // the user's.
        {{"onboard", "", BUS_VIRTUAL}, true},
        {{kOwnInputDeviceName, "", BUS_VIRTUAL}, true},
        {{kOwnInputDeviceName, kOwnInputDevicePhys, BUS_USB}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isRecordableKeyboard(types, keys, c.identity), c.recorded)
            << c.identity.name << " / " << c.identity.phys;
    }
}

TEST(EvdevKeyboardSelection, anyBitOfTheKeyStateIsAKeyDown) {
    EXPECT_FALSE(anyKeyDownIn(std::vector<std::uint8_t>((KEY_CNT + 7) / 8)));
    EXPECT_TRUE(anyKeyDownIn(bitsOf({KEY_ESC}, KEY_CNT)));
    EXPECT_TRUE(anyKeyDownIn(bitsOf({KEY_MAX}, KEY_CNT)));
    EXPECT_TRUE(anyKeyDownIn(bitsOf({BTN_LEFT}, KEY_CNT)));  // a mouse button of the keyboard
}

TEST(EvdevEvents, keyEventsMapToVirtualKeysAndOthersAreLeftOut) {
    const Clock::TimePoint when(5s);
    struct Case {
        std::uint16_t type;
        std::uint16_t code;
        std::int32_t value;
        std::optional<KeyEvent> key;
    };
    const Case cases[] = {
        {EV_KEY, KEY_A, 1, KeyEvent{'A', true}},
        {EV_KEY, KEY_A, 2, KeyEvent{'A', true}},  // auto-repeat: another down
        {EV_KEY, KEY_A, 0, KeyEvent{'A', false}},
        {EV_KEY, KEY_LEFTSHIFT, 1, KeyEvent{160, true}},  // the side, as a Windows hook reports
        {EV_KEY, KEY_LEFTCTRL, 1, KeyEvent{162, true}},
        {EV_KEY, KEY_RIGHTALT, 0, KeyEvent{165, false}},
        {EV_KEY, KEY_KPENTER, 1, KeyEvent{13, true}},
        {EV_KEY, KEY_F10, 1, KeyEvent{121, true}},
        {EV_KEY, BTN_LEFT, 1, std::nullopt},
        {EV_KEY, KEY_A, 3, std::nullopt},
        {EV_KEY, KEY_A, -1, std::nullopt},
        {EV_MSC, MSC_SCAN, 30, std::nullopt},
        {EV_SYN, SYN_REPORT, 0, std::nullopt},
        {EV_LED, LED_CAPSL, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto key = capturedKeyOfEvent(c.type, c.code, c.value, when);
        ASSERT_EQ(key.has_value(), c.key.has_value()) << c.type << " " << c.code << " " << c.value;
        if (key) {
            EXPECT_EQ((KeyEvent{key->virtualKey, key->down}), *c.key) << c.code;
            EXPECT_EQ(key->when, when);
        }
    }
}

// On AZERTY the key that types "a" records as VK_A, as a Windows hook names
// it, with the scan code of the physical key (the US Q position).
TEST(EvdevEvents, keysAreNamedByTheLayoutInForce) {
    KeymapNames names;
    names.layout = "fr";
    std::string error;
    const auto french = makeNamedKeyboardLayout(names, LayoutSource::Default, 0, error);
    ASSERT_NE(french, nullptr) << error;
    const Clock::TimePoint when(5s);
    const auto a = capturedKeyOfEvent(EV_KEY, KEY_Q, 1, when, french.get());
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->virtualKey, 'A');
    EXPECT_EQ(a->scanCode, 0x10);
    EXPECT_EQ(capturedKeyOfEvent(EV_KEY, KEY_SEMICOLON, 0, when, french.get())->virtualKey, 'M');
    EXPECT_EQ(capturedKeyOfEvent(EV_KEY, KEY_ENTER, 1, when, french.get())->virtualKey, 13);
}

TEST(EvdevEvents, theStrikeTimeIsTheEventsAgeBeforeNow) {
    const Clock::TimePoint now(1000s);
    EXPECT_EQ(strikeTime(40s, 40s + 15ms, now), now - 15ms);
    EXPECT_EQ(strikeTime(40s, 40s, now), now);
    EXPECT_EQ(strikeTime(41s, 40s, now), now);  // a stamp from the future is now
}

TEST(EvdevKeyboards, aFolderWithoutKeyboardsSaysSo) {
    TempFolder folder;
    std::string problem;
    EXPECT_TRUE(openEvdevKeyboards(folder.path().string(), problem).empty());
    EXPECT_NE(problem.find("no keyboard"), std::string::npos) << problem;

    problem.clear();
    EXPECT_TRUE(openEvdevKeyboards(folder.path().string() + "/missing", problem).empty());
    EXPECT_NE(problem.find("cannot read"), std::string::npos) << problem;
}

}  // namespace
}  // namespace tarvik
