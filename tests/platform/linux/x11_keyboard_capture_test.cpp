// The X keyboard grab of the recorder against a private Xvfb server; skipped
// where Xvfb is not installed. Keys are sent with XTest from a connection of
// the test's own, as a keyboard would send them.
#include <gtest/gtest.h>

// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/linux/input_synth_backends.h"
#include "platform/linux/keyboard_capture_backends.h"
#include "platform/linux/xkb_keyboard_layout.h"
#include "platform/system.h"
#include "tests/platform/captured_key_log.h"
#include "tests/support/environment_override.h"
#include "tests/support/wait_until.h"
#include "tests/support/x_input.h"
#include "tests/support/xvfb_server.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

constexpr int kShiftLeft = 160;  // VK_LSHIFT: a hook reports the side of a modifier

class X11KeyboardCaptureTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!XvfbServer::installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        server_ = std::make_unique<XvfbServer>();
        ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
        keyboard_.reset(XOpenDisplay(server_->display().c_str()));
        other_.reset(XOpenDisplay(server_->display().c_str()));
        ASSERT_TRUE(keyboard_ && other_);
        clock_ = makeSteadyClock();
        capture_ = makeX11KeyboardCapture(server_->display(), *clock_);
    }

    // Presses or releases a key as the keyboard would.
    void key(KeySym keysym, bool down) {
        XTestFakeKeyEvent(keyboard_.get(), XKeysymToKeycode(keyboard_.get(), keysym),
                          down ? True : False, CurrentTime);
        XFlush(keyboard_.get());
    }
    void tap(KeySym keysym) {
        key(keysym, true);
        key(keysym, false);
    }

    // A window of another program, mapped and focused, that listens for keys.
    Window focusedListener() {
        Display* display = other_.get();
        const Window window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask | KeyReleaseMask | ExposureMask);
        XMapWindow(display, window);
        XSync(display, False);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        return window;
    }

    // Key presses that reached `window` so far.
    int keyPressesAt(Window window) {
        XSync(other_.get(), False);
        int presses = 0;
        XEvent event;
        while (XCheckTypedWindowEvent(other_.get(), window, KeyPress, &event)) {
            ++presses;
        }
        return presses;
    }

    bool anyKeyDown() {
        char keys[32] = {};
        XQueryKeymap(other_.get(), keys);
        for (const char byte : keys) {
            if (byte != 0) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<XvfbServer> server_;
    DisplayHandle keyboard_;
    DisplayHandle other_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<KeyboardCapture> capture_;
};

TEST_F(X11KeyboardCaptureTest, deliversKeysInOrderAndTakesThemFromTheFocusedWindow) {
    const Window window = focusedListener();
    // The window hears the keyboard before the capture starts...
    tap(XK_z);
    ASSERT_TRUE(waitUntil([&] { return keyPressesAt(window) > 0; }));

    EXPECT_EQ(capture_->reach(), KeyboardCapture::Reach::Desktop);
    CapturedKeyLog log;
    const auto before = clock_->now();
    ASSERT_TRUE(capture_->start(log.sink())) << capture_->problem();
    EXPECT_EQ(capture_->problem(), "");
    tap(XK_a);
    key(XK_Shift_L, true);
    tap(XK_b);  // the key B, though Shift makes it a capital
    key(XK_Shift_L, false);

    const auto keys = log.waitFor(6);
    const auto after = clock_->now();
    const std::vector<KeyEvent> expected = {{'A', true}, {'A', false}, {kShiftLeft, true},
                                            {'B', true}, {'B', false}, {kShiftLeft, false}};
    EXPECT_EQ(CapturedKeyLog::events(keys), expected);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_GE(keys[i].when, before);
        EXPECT_LE(keys[i].when, after);
        if (i > 0) {
            EXPECT_GE(keys[i].when, keys[i - 1].when);
        }
    }
    // ...but nothing while it is captured...
    EXPECT_EQ(keyPressesAt(window), 0);

    capture_->stop();
    // ...and again after the stop, while the capture hears nothing more.
    tap(XK_c);
    EXPECT_TRUE(waitUntil([&] { return keyPressesAt(window) > 0; }));
    EXPECT_EQ(log.keys().size(), 6u);
}

// The X server's layout, followed when it changes: after setxkbmap fr the
// key that types "a" (KEY_Q) is VK_A, for pressing and for recording.
TEST_F(X11KeyboardCaptureTest, keysFollowTheXServersLayoutAfterASwitch) {
    constexpr std::uint16_t kKeyQ = 16;
    constexpr std::uint16_t kKeyA = 30;
    std::string error;
    auto layout = makeX11KeyboardLayout(server_->display(), error);
    ASSERT_TRUE(layout) << error;
    EXPECT_EQ(layout->keyOf('A')->evdevCode, kKeyA);
    EXPECT_EQ(layout->describe().source, LayoutSource::XServer);
    const std::string command = "setxkbmap -display " + server_->display() + " fr";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(waitUntil([&] { return layout->keyOf('A')->evdevCode == kKeyQ; }));
    EXPECT_EQ(layout->describe().name, "French");

    // A group switch (the user's layout hot key) without a new keymap.
    const std::string twoGroups = "setxkbmap -display " + server_->display() + " us,fr";
    ASSERT_EQ(std::system(twoGroups.c_str()), 0) << twoGroups;
    EXPECT_TRUE(waitUntil([&] { return layout->keyOf('A')->evdevCode == kKeyA; }));
    XkbLockGroup(keyboard_.get(), XkbUseCoreKbd, 1);
    XFlush(keyboard_.get());
    EXPECT_TRUE(waitUntil([&] { return layout->keyOf('A')->evdevCode == kKeyQ; }));

    auto capture = makeX11KeyboardCapture(server_->display(), *clock_, std::move(layout));
    CapturedKeyLog log;
    ASSERT_TRUE(capture->start(log.sink())) << capture->problem();
    XTestFakeKeyEvent(keyboard_.get(), kKeyQ + 8, True, CurrentTime);
    XTestFakeKeyEvent(keyboard_.get(), kKeyQ + 8, False, CurrentTime);
    XFlush(keyboard_.get());
    EXPECT_EQ(CapturedKeyLog::events(log.waitFor(2)),
              (std::vector<KeyEvent>{{'A', true}, {'A', false}}));
    capture->stop();
}

TEST_F(X11KeyboardCaptureTest, stopLeavesNoGrabAndNoKeyDownAndAllowsAnotherStart) {
    capture_->stop();  // before any start: harmless
    for (int round = 0; round < 2; ++round) {
        CapturedKeyLog log;
        ASSERT_TRUE(capture_->start(log.sink())) << capture_->problem();
        key(XK_Control_L, true);
        tap(XK_F10);
        key(XK_Control_L, false);
        EXPECT_EQ(CapturedKeyLog::events(log.waitFor(4)),
                  (std::vector<KeyEvent>{{162, true}, {121, true}, {121, false}, {162, false}}))
            << "round " << round;
        capture_->stop();
        capture_->stop();

        EXPECT_FALSE(anyKeyDown());
        EXPECT_EQ(XGrabKeyboard(other_.get(), DefaultRootWindow(other_.get()), False, GrabModeAsync,
                                GrabModeAsync, CurrentTime),
                  GrabSuccess);
        XUngrabKeyboard(other_.get(), CurrentTime);
        XSync(other_.get(), False);
    }
}

TEST_F(X11KeyboardCaptureTest, saysWhenAnotherProgramHoldsTheKeyboard) {
    ASSERT_EQ(XGrabKeyboard(other_.get(), DefaultRootWindow(other_.get()), False, GrabModeAsync,
                            GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(other_.get(), False);
    CapturedKeyLog log;
    EXPECT_FALSE(capture_->start(log.sink()));
    EXPECT_NE(capture_->problem().find("another program holds the keyboard"), std::string::npos)
        << capture_->problem();
    capture_->stop();

    XUngrabKeyboard(other_.get(), CurrentTime);
    XSync(other_.get(), False);
    ASSERT_TRUE(capture_->start(log.sink())) << capture_->problem();
    EXPECT_EQ(capture_->problem(), "");
    tap(XK_Escape);
    EXPECT_EQ(CapturedKeyLog::events(log.waitFor(2)),
              (std::vector<KeyEvent>{{27, true}, {27, false}}));
}

TEST_F(X11KeyboardCaptureTest, aHeldKeyRepeatsAsDownsWithoutReleases) {
    XKeyboardControl control{};
    control.auto_repeat_mode = AutoRepeatModeOn;
    XChangeKeyboardControl(other_.get(), KBAutoRepeatMode, &control);
    XSync(other_.get(), False);

    CapturedKeyLog log;
    ASSERT_TRUE(capture_->start(log.sink())) << capture_->problem();
    key(XK_a, true);
    const auto keys = log.waitFor(3);  // the press and two repeats
    key(XK_a, false);
    const auto all = log.waitFor(keys.size() + 1);
    capture_->stop();

    ASSERT_GE(all.size(), 4u) << "the server sent no repeats";
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        EXPECT_EQ(CapturedKeyLog::events({all[i]}), (std::vector<KeyEvent>{{'A', true}})) << i;
    }
    EXPECT_EQ(CapturedKeyLog::events({all.back()}), (std::vector<KeyEvent>{{'A', false}}));
}

TEST_F(X11KeyboardCaptureTest, keypadGivesDigitsWithNumLockAndNavigationKeysWithout) {
    CapturedKeyLog log;
    ASSERT_TRUE(capture_->start(log.sink())) << capture_->problem();
    tap(XK_KP_7);  // Num Lock off: the key is Home
    tap(XK_Num_Lock);
    tap(XK_KP_7);
    tap(XK_Num_Lock);
    EXPECT_EQ(CapturedKeyLog::events(log.waitFor(8)), (std::vector<KeyEvent>{{36, true},
                                                                             {36, false},
                                                                             {144, true},
                                                                             {144, false},
                                                                             {103, true},
                                                                             {103, false},
                                                                             {144, true},
                                                                             {144, false}}));
}

// The server's own keyboard device, as a keyboard plugged in: XTest can send
// keys through it, and they come from it, not from the XTest device.
class ServerKeyboard {
  public:
    explicit ServerKeyboard(Display* display) : display_(display) {
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
        for (int i = 0; i < count && device_ == nullptr; ++i) {
            if (info[i].use == XISlaveKeyboard &&
                std::string_view(info[i].name).find("XTEST") == std::string_view::npos) {
                device_ = XOpenDevice(display, static_cast<XID>(info[i].deviceid));
            }
        }
        XIFreeDeviceInfo(info);
    }
    ~ServerKeyboard() {
        if (device_ != nullptr) {
            XCloseDevice(display_, device_);
        }
    }
    ServerKeyboard(const ServerKeyboard&) = delete;
    ServerKeyboard& operator=(const ServerKeyboard&) = delete;

    bool ready() const { return device_ != nullptr; }
    void tap(KeySym keysym) {
        const unsigned int keycode = XKeysymToKeycode(display_, keysym);
        XTestFakeDeviceKeyEvent(display_, device_, keycode, True, nullptr, 0, CurrentTime);
        XTestFakeDeviceKeyEvent(display_, device_, keycode, False, nullptr, 0, CurrentTime);
        XFlush(display_);
    }

  private:
    Display* display_;
    XDevice* device_ = nullptr;
};

TEST_F(X11KeyboardCaptureTest, leavesOutTheKeysThisProgramPlaysButRecordsOtherProgramsKeys) {
    XKeyboardControl control{};
    control.auto_repeat_mode = AutoRepeatModeOn;
    XChangeKeyboardControl(other_.get(), KBAutoRepeatMode, &control);
    XSync(other_.get(), False);
    ServerKeyboard keyboard(other_.get());
    ASSERT_TRUE(keyboard.ready());
    std::string error;
    const auto synth = makeXTestSynth(server_->display(), error);
    ASSERT_TRUE(synth) << error;

    CapturedKeyLog log;
    ASSERT_TRUE(capture_->start(log.sink())) << capture_->problem();
    // A macro holds Q long enough for the server to repeat it, while the
    // user types on the keyboard and an on-screen keyboard sends its keys
    // through XTest as well.
    synth->key({.virtualKey = 'Q'});
    std::this_thread::sleep_for(900ms);
    keyboard.tap(XK_w);
    tap(XK_e);
    synth->key({.virtualKey = 'Q', .up = true});
    keyboard.tap(XK_r);
    EXPECT_EQ(
        CapturedKeyLog::events(log.waitFor(6)),
        (std::vector<KeyEvent>{
            {'W', true}, {'W', false}, {'E', true}, {'E', false}, {'R', true}, {'R', false}}));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.keys().size(), 6u);
    capture_->stop();
}

TEST(X11KeyboardCapture, saysWhichDisplayItCannotOpen) {
    const auto clock = makeSteadyClock();
    const auto capture = makeX11KeyboardCapture(":4711", *clock);
    CapturedKeyLog log;
    EXPECT_FALSE(capture->start(log.sink()));
    EXPECT_NE(capture->problem().find(":4711"), std::string::npos) << capture->problem();
    capture->stop();
}

// The order of the system's choice: the keyboard devices, the X keyboard, and
// under Wayland or without a display the window's own keys.
TEST_F(X11KeyboardCaptureTest, systemChoiceTakesTheXKeyboardAndElseSaysWhyNot) {
    std::string evdevProblem;
    if (!openEvdevKeyboards("/dev/input", evdevProblem).empty()) {
        GTEST_SKIP() << "keyboard devices are readable here, so they would be chosen";
    }
    EnvironmentOverride environment;
    environment.set("WAYLAND_DISPLAY", nullptr);
    environment.set("XDG_SESSION_TYPE", "x11");
    environment.set("DISPLAY", server_->display().c_str());
    const auto x11 = makeSystemKeyboardCapture(*clock_);
    EXPECT_EQ(x11->reach(), KeyboardCapture::Reach::Desktop);
    CapturedKeyLog log;
    ASSERT_TRUE(x11->start(log.sink())) << x11->problem();
    tap(XK_space);
    EXPECT_EQ(CapturedKeyLog::events(log.waitFor(2)),
              (std::vector<KeyEvent>{{32, true}, {32, false}}));
    x11->stop();

    environment.set("WAYLAND_DISPLAY", "wayland-0");
    const auto wayland = makeSystemKeyboardCapture(*clock_);
    EXPECT_EQ(wayland->reach(), KeyboardCapture::Reach::OwnWindow);
    EXPECT_FALSE(wayland->start(log.sink()));
    EXPECT_NE(wayland->problem().find("Wayland"), std::string::npos) << wayland->problem();
    EXPECT_NE(wayland->problem().find(evdevProblem), std::string::npos) << wayland->problem();
    wayland->stop();

    environment.set("WAYLAND_DISPLAY", nullptr);
    environment.set("DISPLAY", nullptr);
    const auto none = makeSystemKeyboardCapture(*clock_);
    EXPECT_EQ(none->reach(), KeyboardCapture::Reach::OwnWindow);
    EXPECT_FALSE(none->start(log.sink()));
    EXPECT_NE(none->problem().find("X display"), std::string::npos) << none->problem();
}

}  // namespace
}  // namespace tarvik
