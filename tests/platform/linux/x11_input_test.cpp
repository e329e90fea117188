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
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/desktop_settings_backends.h"
#include "platform/linux/input_synth_backends.h"
#include "platform/system.h"
#include "tests/support/environment_override.h"
#include "tests/support/temp_folder.h"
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

// Xvfb's pointers are not libinput's, as no mouse of this kind is: the speed
// is left alone, with the reason, and so is every other pointer's motion.
TEST_F(X11DesktopSettingsTest, withoutTheMouseAsALibinputDeviceNothingIsSetAndTheReasonIsGiven) {
    XChangePointerControl(observer(), True, True, 3, 1, 7);
    XSync(observer(), False);
    EnvironmentOverride environment;
    environment.set("WAYLAND_DISPLAY", nullptr);
    environment.set("XDG_SESSION_TYPE", "x11");
    environment.set("XDG_CURRENT_DESKTOP", nullptr);
    environment.set("DISPLAY", displayName().c_str());
    const auto settings = makeSystemDesktopSettings();
    EXPECT_EQ(settings->pointerSpeed(), std::nullopt);
    EXPECT_FALSE(settings->setPointerSpeed(8));
    EXPECT_EQ(settings->pointerSpeedLimit(), DesktopLimit::MouseNotLibinput);
    EXPECT_EQ(settings->wheelScrollLines(), std::nullopt);
    EXPECT_FALSE(settings->setWheelScrollLines(3));
    EXPECT_EQ(settings->wheelScrollLinesLimit(), DesktopLimit::NoWheelSetting);
    settings->restoreOriginal();

    int numerator = 0;
    int denominator = 0;
    int threshold = 0;
    XGetPointerControl(observer(), &numerator, &denominator, &threshold);
    EXPECT_EQ(numerator, 3);
    EXPECT_EQ(denominator, 1);
    EXPECT_EQ(threshold, 7);
}

// The X server's pointer devices as the test sets them up.
class FakePointerDevices final : public XPointerDevices {
  public:
    explicit FakePointerDevices(std::vector<XPointerDevice>& devices) : devices_(devices) {}
    std::vector<XPointerDevice> pointers() override { return devices_; }
    bool setAccelSpeed(int id, double speed) override {
        for (XPointerDevice& device : devices_) {
            if (device.id == id && device.accelSpeed) {
                device.accelSpeed = speed;
                return true;
            }
        }
        return false;
    }

  private:
    std::vector<XPointerDevice>& devices_;
};

TEST(LibinputDesktopSettings, setsOnlyTheMousesOwnPointerDevicesAndPutsThemBackAtClose) {
    constexpr std::uint16_t kVendor = 0x18F8;
    constexpr std::uint16_t kProduct = 0x0F99;
    std::vector<XPointerDevice> devices = {
        {6, "Logitech USB Optical Mouse", 0x046D, 0xC077, 0.3},
        // The mouse shows as two pointer devices, one per interface.
        {9, "TARVIK GAMING MOUSE", kVendor, kProduct, -0.2},
        {10, "TARVIK GAMING MOUSE Consumer Control", kVendor, kProduct, -0.2},
        {11, "Virtual core XTEST pointer", std::nullopt, std::nullopt, std::nullopt},
        {12, "TARVIK mouse host functions", 0, 0, 0.0},
    };
    const auto settings = makeLibinputDesktopSettings(std::make_unique<FakePointerDevices>(devices),
                                                      kVendor, kProduct);
    EXPECT_EQ(settings->pointerSpeedLimit(), DesktopLimit::NoLimit);
    EXPECT_EQ(settings->pointerSpeed(), 8);

    ASSERT_TRUE(settings->setPointerSpeed(18));
    EXPECT_DOUBLE_EQ(*devices[1].accelSpeed, 0.8);
    EXPECT_DOUBLE_EQ(*devices[2].accelSpeed, 0.8);
    EXPECT_DOUBLE_EQ(*devices[0].accelSpeed, 0.3);
    EXPECT_DOUBLE_EQ(*devices[4].accelSpeed, 0.0);
    EXPECT_EQ(settings->pointerSpeed(), 18);
    ASSERT_TRUE(settings->setPointerSpeed(2));  // the first speed changed is kept to restore
    EXPECT_FALSE(settings->setPointerSpeed(0));
    EXPECT_FALSE(settings->setPointerSpeed(21));
    EXPECT_EQ(settings->wheelScrollLinesLimit(), DesktopLimit::NoWheelSetting);

    settings->restoreOriginal();
    EXPECT_DOUBLE_EQ(*devices[1].accelSpeed, -0.2);
    EXPECT_DOUBLE_EQ(*devices[2].accelSpeed, -0.2);
    EXPECT_DOUBLE_EQ(*devices[0].accelSpeed, 0.3);

    // Unplugged, or driven by another X driver: nothing to set, and why.
    devices.erase(devices.begin() + 1, devices.begin() + 3);
    EXPECT_EQ(settings->pointerSpeed(), std::nullopt);
    EXPECT_FALSE(settings->setPointerSpeed(10));
    EXPECT_EQ(settings->pointerSpeedLimit(), DesktopLimit::MouseNotLibinput);
    EXPECT_DOUBLE_EQ(*devices[0].accelSpeed, 0.3);
}

TEST(PointerSpeed, theTenStepsMapOntoLibinputsSpeedAndBack) {
    // The Windows speeds the send step sets for the ten steps, and the
    // libinput speed each gives: the Windows default is libinput's.
    const std::pair<int, double> steps[] = {{1, -0.9}, {2, -0.8}, {4, -0.6}, {6, -0.4},
                                            {8, -0.2}, {10, 0.0}, {12, 0.2}, {14, 0.4},
                                            {16, 0.6}, {18, 0.8}, {20, 1.0}};
    for (const auto& [windows, libinput] : steps) {
        EXPECT_DOUBLE_EQ(libinputSpeedOfPointerSpeed(windows), libinput) << windows;
        EXPECT_EQ(pointerSpeedOfLibinputSpeed(libinput), windows);
    }
    EXPECT_EQ(pointerSpeedOfLibinputSpeed(-1.0), 1);
    EXPECT_EQ(pointerSpeedOfLibinputSpeed(0.33), 13);
    EXPECT_EQ(pointerSpeedOfLibinputSpeed(5.0), 20);
}

// GNOME's settings through the real gsettings program, kept in a key file of
// the test's own instead of the user's dconf database.
class GnomeDesktopSettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        if (::access(kGSettings, X_OK) != 0) {
            GTEST_SKIP() << "gsettings is not installed";
        }
        environment_.set("GSETTINGS_BACKEND", "keyfile");
        environment_.set("XDG_CONFIG_HOME", folder_.path().c_str());
        ASSERT_TRUE(makeGSettingsProgram(kGSettings)->set(kSchema, "speed", "0.3"));
    }
    double speed() {
        return std::stod(makeGSettingsProgram(kGSettings)->get(kSchema, "speed").value_or("nan"));
    }

    static constexpr const char* kGSettings = "/usr/bin/gsettings";
    static constexpr const char* kSchema = "org.gnome.desktop.peripherals.mouse";
    TempFolder folder_;
    EnvironmentOverride environment_;
};

TEST_F(GnomeDesktopSettingsTest, setsTheMouseSpeedAndPutsTheUsersBackAtClose) {
    const auto settings = makeGnomeDesktopSettings(makeGSettingsProgram(kGSettings));
    EXPECT_EQ(settings->pointerSpeed(), 13);
    ASSERT_TRUE(settings->setPointerSpeed(4));
    EXPECT_NEAR(speed(), -0.6, 1e-9);
    EXPECT_EQ(settings->pointerSpeed(), 4);
    ASSERT_TRUE(settings->setPointerSpeed(20));
    EXPECT_EQ(settings->pointerSpeedLimit(), DesktopLimit::NoLimit);
    EXPECT_EQ(settings->wheelScrollLines(), std::nullopt);
    EXPECT_EQ(settings->wheelScrollLinesLimit(), DesktopLimit::NoWheelSetting);

    settings->restoreOriginal();
    EXPECT_NEAR(speed(), 0.3, 1e-9);
}

TEST_F(GnomeDesktopSettingsTest, aSettingThatCannotBeWrittenIsReported) {
    const auto missing = makeGnomeDesktopSettings(makeGSettingsProgram("/nonexistent/gsettings"));
    EXPECT_EQ(missing->pointerSpeed(), std::nullopt);
    EXPECT_FALSE(missing->setPointerSpeed(10));
    EXPECT_EQ(missing->pointerSpeedLimit(), DesktopLimit::SettingsRefused);
    missing->restoreOriginal();  // harmless

    // The system's choice under GNOME, whatever the session.
    environment_.set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    environment_.set("WAYLAND_DISPLAY", "wayland-0");
    const auto system = makeSystemDesktopSettings();
    EXPECT_EQ(system->pointerSpeed(), 13);
    EXPECT_EQ(system->wheelScrollLinesLimit(), DesktopLimit::NoWheelSetting);
}

TEST_F(X11DesktopSettingsTest, systemChoiceSaysWhyNothingIsSetWithoutADisplayOrUnderWayland) {
    EnvironmentOverride environment;
    environment.set("XDG_CURRENT_DESKTOP", nullptr);
    environment.set("WAYLAND_DISPLAY", nullptr);
    environment.set("XDG_SESSION_TYPE", "x11");
    environment.set("DISPLAY", nullptr);
    const auto withoutDisplay = makeSystemDesktopSettings();
    EXPECT_EQ(withoutDisplay->pointerSpeed(), std::nullopt);
    EXPECT_FALSE(withoutDisplay->setPointerSpeed(10));
    EXPECT_EQ(withoutDisplay->pointerSpeedLimit(), DesktopLimit::NoDisplay);

    // Under Wayland the X server's pointer is not the desktop's.
    environment.set("DISPLAY", displayName().c_str());
    environment.set("WAYLAND_DISPLAY", "wayland-0");
    const auto underWayland = makeSystemDesktopSettings();
    EXPECT_EQ(underWayland->pointerSpeed(), std::nullopt);
    EXPECT_EQ(underWayland->pointerSpeedLimit(), DesktopLimit::Wayland);
    EXPECT_EQ(underWayland->wheelScrollLinesLimit(), DesktopLimit::Wayland);
}

}  // namespace
}  // namespace tarvik
