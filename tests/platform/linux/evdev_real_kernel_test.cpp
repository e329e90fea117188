// The evdev capture on a real kernel, with a uinput keyboard of the test's
// own: the real EVIOCGRAB, the real event stamps, the real other readers.
// Needs a writable /dev/uinput and readable /dev/input (the real-kernel stage
// runs it as root in its guest); skipped elsewhere, so that it never grabs a
// developer's keyboard.
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/key_table.h"
#include "platform/linux/input_synth_backends.h"
#include "platform/linux/keyboard_capture_backends.h"
#include "platform/linux/own_input_device.h"
#include "platform/linux/unique_fd.h"
#include "platform/linux/xkb_keyboard_layout.h"
#include "platform/system.h"
#include "tests/support/uinput_keyboard.h"
#include "tests/support/wait_until.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kVkA = 'A';
constexpr std::uint8_t kVkB = 'B';
constexpr std::uint8_t kVkShift = 0xA0;  // VK_LSHIFT

class EvdevRealKernelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("TARVIK_REAL_KERNEL") == nullptr) {
            GTEST_SKIP() << "runs in the real-kernel stage only (TARVIK_REAL_KERNEL)";
        }
        ASSERT_TRUE(keyboard.created()) << "no uinput keyboard";
        // udev may not run: the node is there once the kernel made it.
        ASSERT_TRUE(waitUntil([&] { return ::access(keyboard.node().c_str(), R_OK) == 0; }));
        other.reset(::open(keyboard.node().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(other);
    }

    std::vector<CapturedKey> captured() {
        std::lock_guard lock(mutex);
        return keys;
    }

    UinputKeyboard keyboard;
    UniqueFd other;
    std::unique_ptr<Clock> clock = makeSteadyClock();
    std::mutex mutex;
    std::vector<CapturedKey> keys;
};

TEST_F(EvdevRealKernelTest, GrabsTheKeyboardHandsOverItsKeysInOrderAndGivesItBack) {
    std::string error;
    auto own = makeUinputSynth("/dev/uinput", error);
    ASSERT_TRUE(own && own->available()) << error;

    keyboard.key(KEY_LEFTSHIFT, true);  // held at Record
    auto capture = makeEvdevKeyboardCapture(
        [](std::string& problem) { return openEvdevKeyboards("/dev/input", problem); }, *clock);
    ASSERT_TRUE(capture->start([this](const CapturedKey& key) {
        std::lock_guard lock(mutex);
        keys.push_back(key);
    })) << capture->problem();
    keyboard.key(KEY_LEFTSHIFT, false);
    // The grab is taken once the held key is up.
    ASSERT_TRUE(waitUntil([&] {
        UniqueFd probe(::open(keyboard.node().c_str(), O_RDONLY | O_CLOEXEC));
        return probe && grabbedByAnother(probe.get());
    })) << "the keyboard was not grabbed";
    keysReadFrom(other.get());

    const auto before = clock->now();
    keyboard.key(KEY_A, true);
    keyboard.key(KEY_A, false);
    std::this_thread::sleep_for(50ms);
    keyboard.key(KEY_B, true);
    keyboard.key(KEY_B, false);
    // The program's own keys are no keyboard of the user's.
    own->key({kVkA, scanCodeOf(kVkA), false, false});
    own->key({kVkA, scanCodeOf(kVkA), true, false});
    ASSERT_TRUE(waitUntil([&] { return captured().size() >= 4; }));
    std::this_thread::sleep_for(200ms);

    const auto got = captured();
    std::string seen;
    for (const CapturedKey& key : got) {
        seen += std::to_string(key.virtualKey) + (key.down ? " down, " : " up, ");
    }
    ASSERT_EQ(got.size(), 4u) << "the held Shift's release or the program's own keys came "
                                 "through: "
                              << seen;
    const std::vector<std::pair<std::uint8_t, bool>> expected = {
        {kVkA, true}, {kVkA, false}, {kVkB, true}, {kVkB, false}};
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].virtualKey, expected[i].first) << i;
        EXPECT_EQ(got[i].down, expected[i].second) << i;
        // The stamp is moved onto the program's clock by two readings of
        // the time, a few microseconds apart.
        EXPECT_GE(got[i].when + 5ms, i == 0 ? before : got[i - 1].when) << i;
    }
    EXPECT_GE(got[2].when - got[1].when, 40ms) << "the stamps are the keys' own times";
    EXPECT_NE(got[0].virtualKey, kVkShift);
    EXPECT_TRUE(keysReadFrom(other.get()).empty()) << "another reader saw keys while grabbed";

    capture->stop();
    keyboard.key(KEY_B, true);
    keyboard.key(KEY_B, false);
    ASSERT_TRUE(waitUntil([&] {
        return keysReadFrom(other.get()) ==
               std::vector<std::pair<int, int>>{{KEY_B, 1}, {KEY_B, 0}};
    })) << "the keyboard was not given back";
    EXPECT_EQ(captured().size(), 4u);
}

// The event node of the input device named `name`; empty when there is none.
std::string eventNodeNamed(const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input")) {
        const std::string node = entry.path().filename().string();
        std::ifstream file(entry.path() / "device" / "name");
        std::string deviceName;
        if (node.starts_with("event") && std::getline(file, deviceName) && deviceName == name) {
            return "/dev/input/" + node;
        }
    }
    return {};
}

std::unique_ptr<KeyboardLayout> french() {
    KeymapNames names;
    names.layout = "fr";
    std::string error;
    auto layout = makeNamedKeyboardLayout(names, LayoutSource::Environment, 0, error);
    EXPECT_TRUE(layout) << error;
    return layout;
}

// On AZERTY the key that types "a" (KEY_Q) records as VK_A, and VK_A plays
// back on that key.
class LayoutRealKernelTest : public EvdevRealKernelTest {};

TEST_F(LayoutRealKernelTest, RecordsTheKeyThatTypesAAsVkAAndPlaysItBackOnThatKey) {
    auto capture = makeEvdevKeyboardCapture(
        [](std::string& problem) { return openEvdevKeyboards("/dev/input", problem); }, *clock,
        french());
    ASSERT_TRUE(capture->start([this](const CapturedKey& key) {
        std::lock_guard lock(mutex);
        keys.push_back(key);
    })) << capture->problem();
    ASSERT_TRUE(waitUntil([&] {
        UniqueFd probe(::open(keyboard.node().c_str(), O_RDONLY | O_CLOEXEC));
        return probe && ::ioctl(probe.get(), EVIOCGRAB, 1) < 0 && errno == EBUSY;
    })) << "the keyboard was not grabbed";
    keyboard.key(KEY_Q, true);
    keyboard.key(KEY_Q, false);
    ASSERT_TRUE(waitUntil([&] { return captured().size() >= 2; }));
    capture->stop();
    const auto got = captured();
    EXPECT_EQ(got[0].virtualKey, kVkA);
    EXPECT_EQ(got[0].scanCode, 0x10) << "the scan code of the physical key";
    EXPECT_EQ(got[1].virtualKey, kVkA);

    std::string error;
    auto own = makeUinputSynth("/dev/uinput", error, french());
    ASSERT_TRUE(own) << error;
    std::string node;
    ASSERT_TRUE(waitUntil([&] {
        node = eventNodeNamed(kOwnInputDeviceName);
        return !node.empty() && ::access(node.c_str(), R_OK) == 0;
    }));
    UniqueFd reader(::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
    own->key({got[0].virtualKey, got[0].scanCode, false, false});
    own->key({got[1].virtualKey, got[1].scanCode, true, false});
    std::vector<std::pair<int, int>> played;
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& key : keysReadFrom(reader.get())) {
            played.push_back(key);
        }
        return played.size() >= 2;
    }));
    EXPECT_EQ(played, (std::vector<std::pair<int, int>>{{KEY_Q, 1}, {KEY_Q, 0}}));
}

}  // namespace
}  // namespace tarvik
