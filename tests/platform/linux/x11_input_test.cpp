// The X11 backends against a private Xvfb server; skipped where Xvfb is not
// installed.
#include <gtest/gtest.h>
#include <unistd.h>

// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/linux/desktop_settings_backends.h"
#include "platform/linux/input_synth_backends.h"
#include "platform/system.h"
#include "tests/support/environment_override.h"
#include "tests/support/x_input.h"
#include "tests/support/xvfb_server.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// An X server and a connection of the test's own to look at it with.
class X11Test : public testing::Test {
  protected:
    void SetUp() override {
        if (!XvfbServer::installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        server_ = std::make_unique<XvfbServer>();
        ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
        observer_.reset(XOpenDisplay(server_->display().c_str()));
        ASSERT_TRUE(observer_);
    }

    const std::string& displayName() const { return server_->display(); }
    Display* observer() const { return observer_.get(); }

    // Events from another connection reach the server in their own time: wait
    // for what the server shows, up to a few seconds.
    static bool eventually(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    bool keyIsDown(KeySym keysym) const {
        const KeyCode keycode = XKeysymToKeycode(observer(), keysym);
        char keys[32] = {};
        XQueryKeymap(observer(), keys);
        return keycode != 0 && (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
    }

    unsigned int pointerButtons() const {
        Window root = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int x = 0;
        int y = 0;
        unsigned int mask = 0;
        XQueryPointer(observer(), DefaultRootWindow(observer()), &root, &child, &rootX, &rootY, &x,
                      &y, &mask);
        return mask & (Button1Mask | Button2Mask | Button3Mask);
    }

  private:
    std::unique_ptr<XvfbServer> server_;
    DisplayHandle observer_;
};

using XTestSynthTest = X11Test;

TEST_F(XTestSynthTest, pressesAndReleasesTheKeyOfEachVirtualKey) {
    std::string error;
    const auto synth = makeXTestSynth(displayName(), error);
    ASSERT_TRUE(synth) << error;
    EXPECT_TRUE(synth->available());

    const std::pair<std::uint8_t, KeySym> keys[] = {
        {17, XK_Control_L},      {67, XK_c},       {115, XK_F4},
        {173, XF86XK_AudioMute}, {91, XK_Super_L}, {163, XK_Control_R},
        {187, XK_equal},         {96, XK_KP_0},    {18, XK_Alt_L},
    };
    for (const auto& [virtualKey, keysym] : keys) {
        synth->key({.virtualKey = virtualKey, .scanCode = synth->scanCodeOf(virtualKey)});
        EXPECT_TRUE(eventually([&] { return keyIsDown(keysym); })) << int{virtualKey};
        synth->key({.virtualKey = virtualKey, .up = true});
        EXPECT_TRUE(eventually([&] { return !keyIsDown(keysym); })) << int{virtualKey};
    }
}

TEST_F(XTestSynthTest, holdsCtrlWhileCIsPressedAsTheCopyFunctionDoes) {
    std::string error;
    const auto synth = makeXTestSynth(displayName(), error);
    ASSERT_TRUE(synth) << error;
    synth->key({.virtualKey = 17});
    synth->key({.virtualKey = 67, .scanCode = 0x2e});
    EXPECT_TRUE(eventually([&] { return keyIsDown(XK_Control_L) && keyIsDown(XK_c); }));
    synth->key({.virtualKey = 67, .scanCode = 0x2e, .up = true});
    synth->key({.virtualKey = 17, .up = true});
    EXPECT_TRUE(eventually([&] { return !keyIsDown(XK_Control_L) && !keyIsDown(XK_c); }));
}

TEST_F(XTestSynthTest, pressesTheThreeMouseButtons) {
    std::string error;
    const auto synth = makeXTestSynth(displayName(), error);
    ASSERT_TRUE(synth) << error;
    const std::pair<MouseButton, unsigned int> buttons[] = {
        {MouseButton::Left, Button1Mask},
        {MouseButton::Right, Button3Mask},
        {MouseButton::Middle, Button2Mask},
    };
    for (const auto& [button, mask] : buttons) {
        synth->mouseButton(button, true);
        EXPECT_TRUE(eventually([&] { return pointerButtons() == mask; })) << mask;
        synth->mouseButton(button, false);
        EXPECT_TRUE(eventually([&] { return pointerButtons() == 0; })) << mask;
    }
}

TEST_F(XTestSynthTest, leavesOutKeysThatHaveNoKeyHereWithoutEndingTheProgram) {
    std::string error;
    const auto synth = makeXTestSynth(displayName(), error);
    ASSERT_TRUE(synth) << error;
    const std::uint8_t noKeys[] = {0, 24, 30, 7, 240, 255};  // no keysym, or no row
    for (const std::uint8_t virtualKey : noKeys) {
        synth->key({.virtualKey = virtualKey});
        synth->key({.virtualKey = virtualKey, .up = true});
    }
    synth->key({.virtualKey = 65});
    EXPECT_TRUE(eventually([&] { return keyIsDown(XK_a); }));
    synth->key({.virtualKey = 65, .up = true});
}

TEST(XTestSynth, saysWhichDisplayItCannotOpen) {
    std::string error;
    EXPECT_FALSE(makeXTestSynth(":4711", error));
    EXPECT_NE(error.find(":4711"), std::string::npos) << error;
}

// The order of the system's choice: uinput, then XTest, then an explanation.
TEST_F(XTestSynthTest, systemChoiceFallsBackToXTestAndThenToAClearMessage) {
    if (::access("/dev/uinput", W_OK) == 0) {
        GTEST_SKIP() << "/dev/uinput is writable here, so it would be chosen";
    }
    EnvironmentOverride environment;
    environment.set("DISPLAY", displayName().c_str());
    EXPECT_TRUE(makeSystemInputSynth()->available());

    environment.set("DISPLAY", nullptr);
    const auto withNothing = makeSystemInputSynth();
    EXPECT_FALSE(withNothing->available());
    const std::string problem = withNothing->problem();
    EXPECT_NE(problem.find("/dev/uinput"), std::string::npos) << problem;
    EXPECT_NE(problem.find("udev rule"), std::string::npos) << problem;
    EXPECT_NE(problem.find("X11"), std::string::npos) << problem;
    withNothing->key({.virtualKey = 65});  // does nothing, harmlessly
}

using X11DesktopSettingsTest = X11Test;

TEST_F(X11DesktopSettingsTest, setsThePointerSpeedAndRestoresTheUsersOwnAccelerationAtClose) {
    // The user's own acceleration, not the X default.
    XChangePointerControl(observer(), True, True, 3, 1, 7);
    XSync(observer(), False);

    std::string error;
    const auto settings = makeX11DesktopSettings(displayName(), error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->pointerSpeed(), 15);

    ASSERT_TRUE(settings->setPointerSpeed(8));
    int numerator = 0;
    int denominator = 0;
    int threshold = 0;
    XGetPointerControl(observer(), &numerator, &denominator, &threshold);
    EXPECT_EQ(numerator * 5, denominator * 8);  // 8/5
    EXPECT_EQ(threshold, 7);
    EXPECT_EQ(settings->pointerSpeed(), 8);

    EXPECT_FALSE(settings->setPointerSpeed(0));
    EXPECT_FALSE(settings->setPointerSpeed(21));
    EXPECT_EQ(settings->pointerSpeed(), 8);

    settings->restoreOriginal();
    XGetPointerControl(observer(), &numerator, &denominator, &threshold);
    EXPECT_EQ(numerator, 3);
    EXPECT_EQ(denominator, 1);
    EXPECT_EQ(threshold, 7);
}

TEST_F(X11DesktopSettingsTest, saysThatX11HasNoWheelScrollLines) {
    std::string error;
    const auto settings = makeX11DesktopSettings(displayName(), error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->wheelScrollLines(), std::nullopt);
    EXPECT_FALSE(settings->setWheelScrollLines(3));
    EXPECT_NE(settings->limitations().find("wheel"), std::string::npos);
}

TEST(PointerAcceleration, windowsSpeedsMapOntoXAccelerationAndBack) {
    for (int speed = 1; speed <= 20; ++speed) {
        const PointerAcceleration acceleration = pointerAccelerationOfSpeed(speed);
        EXPECT_EQ(pointerSpeedOfAcceleration(acceleration.numerator, acceleration.denominator),
                  speed);
    }
    // The Windows default is the X default.
    const PointerAcceleration middle = pointerAccelerationOfSpeed(10);
    EXPECT_EQ(middle.numerator, 2 * middle.denominator);
    EXPECT_EQ(pointerSpeedOfAcceleration(2, 1), 10);
    // Accelerations no speed gives are read as the nearest speed.
    EXPECT_EQ(pointerSpeedOfAcceleration(1, 1), 5);
    EXPECT_EQ(pointerSpeedOfAcceleration(10, 1), 20);
    EXPECT_EQ(pointerSpeedOfAcceleration(1, 100), 1);
    EXPECT_EQ(pointerSpeedOfAcceleration(1, 0), 1);
}

TEST_F(X11DesktopSettingsTest, systemChoiceUsesXOnlyInAnX11Session) {
    EnvironmentOverride environment;
    environment.set("WAYLAND_DISPLAY", nullptr);
    environment.set("XDG_SESSION_TYPE", "x11");
    environment.set("DISPLAY", displayName().c_str());
    EXPECT_EQ(makeSystemDesktopSettings()->pointerSpeed(), 10);

    environment.set("DISPLAY", nullptr);
    const auto withoutDisplay = makeSystemDesktopSettings();
    EXPECT_EQ(withoutDisplay->pointerSpeed(), std::nullopt);
    EXPECT_FALSE(withoutDisplay->setPointerSpeed(10));
    EXPECT_NE(withoutDisplay->limitations().find("X display"), std::string::npos);

    // Under Wayland the X server's pointer is not the desktop's.
    environment.set("DISPLAY", displayName().c_str());
    environment.set("WAYLAND_DISPLAY", "wayland-0");
    const auto underWayland = makeSystemDesktopSettings();
    EXPECT_EQ(underWayland->pointerSpeed(), std::nullopt);
    EXPECT_NE(underWayland->limitations().find("Wayland"), std::string::npos);
}

}  // namespace
}  // namespace tarvik
