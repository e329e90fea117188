// tarvikctl run as a program against tarvik-virtual-mouse, on an X server of
// its own: the keys it synthesises (through XTest) are seen by a window with
// the input focus, the reports it sends in the virtual mouse's output.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/macro_store.h"
#include "storage/macro_file.h"
#include "storage/profile_file.h"
#include "storage/settings_file.h"
#include "tests/support/display_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_input.h"
#include "tests/support/xvfb_server.h"

// X11 last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Deadline = ChildProcess::Deadline;

using Program = DisplayProgram;

// Shift down, then the left button down, each held across the delay after
// it: a macro that, stopped anywhere, leaves both pressed unless the driver
// releases them.
MacroRecord holdingMacro() {
    MacroRecord macro;
    macro.setName("hold");
    macro.eventCount = 2;
    macro.repeatEnabled = 1;
    macro.repeatCount = 1000;
    macro.setEvent(0, {16, kActionDown, 10});
    macro.setEvent(1, {kLeftButtonCode, kActionDown, 300});
    return macro;
}

MacroRecord tapMacro() {
    MacroRecord macro;
    macro.setName("tap m");
    macro.eventCount = 2;
    macro.setEvent(0, {'M', kActionDown, 10});
    macro.setEvent(1, {'M', kActionUp, 10});
    return macro;
}

class RunEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!XvfbServer::installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        if (::access("/dev/uinput", W_OK) == 0) {
            GTEST_SKIP() << "/dev/uinput is writable here: keys would not go through XTest";
        }
        ASSERT_FALSE(xvfb.display().empty());
        IniDocument doc;
        writeCurConfig(doc, 1);
        writeUiLanguage(doc, UiLanguage::English);
        DeviceSettings first;
        first.buttonFunction = {1, 31, 19, 41, 40, 18, 17, 13};
        writeConfiguration(doc, configurationSection(1), first);
        DeviceSettings second;
        second.fireTime = 16;
        writeConfiguration(doc, configurationSection(2), second);
        ASSERT_TRUE(saveIniFile(folder.path() / "config.ini", doc));
        MacroStore macros;
        macros.loadFrom(std::vector<MacroRecord>{tapMacro(), holdingMacro()});
        ASSERT_TRUE(saveMacroFile(macros, folder.path() / "Macro_EN.dat"));
    }

    // Presses a button until its effect shows: the driver drops a press that
    // comes while the previous action is still being finished.
    bool pressUntil(Program& mouse, int button, const std::function<bool()>& effect) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            mouse.send("press " + std::to_string(button));
            if (effect()) {
                return true;
            }
        }
        return false;
    }

    // A runtime folder of the test's own, as the login session makes one.
    std::string runtimeFolder() {
        const fs::path run = folder.path() / "run";
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
        return pathToUtf8(run);
    }
    std::string socketPath() const { return pathToUtf8(folder.path() / "mouse.sock"); }
    std::unique_ptr<Program> startMouse() {
        auto mouse = std::make_unique<Program>(
            std::vector<std::string>{TARVIK_VIRTUAL_MOUSE_PROGRAM, socketPath()}, xvfb.display());
        for (int i = 0; i < 5000 && !fs::exists(socketPath()); ++i) {
            ::usleep(1000);
        }
        return mouse;
    }
    std::vector<std::string> tarvikctl(std::vector<std::string> args) const {
        std::vector<std::string> line = {TARVIKCTL_PROGRAM, "--folder", pathToUtf8(folder.path()),
                                         "--virtual-mouse", socketPath()};
        line.insert(line.end(), args.begin(), args.end());
        return line;
    }
    // A configuration of button 2 and the macro mode, then the driver
    // started and activated.
    std::unique_ptr<Program> startActivatedDriver(Program& mouse, std::int32_t button2,
                                                  std::int32_t macroMode) {
        IniDocument doc = loadIniFileOrEmpty(folder.path() / "config.ini");
        DeviceSettings settings;
        settings.buttonFunction = {1, button2, 3, 5, 4, 11, 12, 13};
        settings.macroMode = macroMode;
        writeConfiguration(doc, configurationSection(1), settings);
        EXPECT_TRUE(saveIniFile(folder.path() / "config.ini", doc));
        auto run = std::make_unique<Program>(tarvikctl({"run"}), xvfb.display(), runtimeFolder());
        EXPECT_TRUE(run->waitForLine("click button 2 to start"));
        mouse.send("release");
        EXPECT_TRUE(run->waitForLine("driver working"));
        return run;
    }

    XvfbServer xvfb;
    TempFolder folder;
};

TEST_F(RunEndToEndTest, WaitsIsActivatedThenCarriesOutDpiLedConfigurationAndKeys) {
    KeyWindow window(xvfb.display());
    ASSERT_TRUE(window.ready());
    const std::string socket = pathToUtf8(folder.path() / "mouse.sock");
    Program mouse({TARVIK_VIRTUAL_MOUSE_PROGRAM, socket}, xvfb.display());
    for (int i = 0; i < 5000 && !fs::exists(folder.path() / "mouse.sock"); ++i) {
        ::usleep(1000);
    }
    Program run({TARVIKCTL_PROGRAM, "--folder", pathToUtf8(folder.path()), "--virtual-mouse",
                 socket, "run"},
                xvfb.display());

    ASSERT_TRUE(run.waitForLine("click button 2 to start"));
    ASSERT_TRUE(mouse.waitForLine("feature 07 12 06 00 00 00 00 00 00"));
    mouse.send("press 2");  // dropped: the driver waits
    mouse.send("release");  // the activation report
    ASSERT_TRUE(run.waitForLine("driver working"));

    ASSERT_TRUE(pressUntil(mouse, 2, [&] { return window.waitForKeys(4, 1s); }));
    EXPECT_EQ(window.keys(),
              (std::vector<std::string>{"Control_L down", "c down", "c up", "Control_L up"}));
    ASSERT_TRUE(pressUntil(mouse, 7, [&] {  // DPI up
        return mouse.waitForLine("feature 07 09 01 A0 00 00 00 00 00", 1s);
    }));
    ASSERT_TRUE(pressUntil(mouse, 3, [&] {  // LED off
        return mouse.waitForLine("feature 07 09 01 A3 00 00 00 00 00", 1s);
    }));
    ASSERT_TRUE(pressUntil(mouse, 4, [&] { return window.waitForKeys(6, 1s); }));
    EXPECT_EQ(window.keys().back(), "m up");
    ASSERT_TRUE(pressUntil(mouse, 5, [&] {  // next configuration, with its fire time
        return mouse.waitForLine("feature 07 12 02 00 00 00 00 00 00", 1s);
    }));
    ASSERT_TRUE(run.waitForLine("click button 6 to start"));

    run.signal(SIGINT);
    EXPECT_EQ(run.wait(10s), 0);
    EXPECT_TRUE(mouse.waitForLine("feature 07 20 00 00 00 00 00 00 00"));
    mouse.send("quit");
    EXPECT_EQ(mouse.wait(10s), 0);
}

// The macro holds Shift and the left button when it is stopped, each way a
// macro or the driver can be stopped; the X server (which does not reset:
// keys a client left held stay held) has nothing pressed afterwards.
TEST_F(RunEndToEndTest, NoStopPathLeavesAKeyOrButtonPressed) {
    struct Case {
        const char* name;
        std::int32_t macroMode;
        std::function<void(Program& mouse, Program& run)> stop;
        bool driverEnds;  // the stop ends tarvikctl itself
    };
    const Case cases[] = {
        {"a further press (macro mode 0)", 0, [](Program& m, Program&) { m.send("press 2"); },
         false},
        {"the button's release (macro mode 1)", 1, [](Program& m, Program&) { m.send("release"); },
         false},
        {"SIGTERM", 0, [](Program&, Program& r) { r.signal(SIGTERM); }, true},
        {"SIGHUP", 0, [](Program&, Program& r) { r.signal(SIGHUP); }, true},
        {"SIGINT", 1, [](Program&, Program& r) { r.signal(SIGINT); }, true},
        {"unplugging the mouse", 0, [](Program& m, Program&) { m.send("unplug"); }, true},
    };
    XInputState x(xvfb.display());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mouse = startMouse();
        auto run = startActivatedDriver(*mouse, 42, c.macroMode);
        mouse->send("press 2");
        ASSERT_TRUE(x.waitUntilHeld({"Shift_L", "Button1"}, 5s));

        c.stop(*mouse, *run);
        if (!c.driverEnds) {
            EXPECT_TRUE(x.waitUntilHeld({}, 5s)) << "released when the macro ends";
            run->signal(SIGINT);
        }
        EXPECT_TRUE(run->wait(10s).has_value());
        EXPECT_EQ(x.held(), std::vector<std::string>{}) << "after tarvikctl ended";
        mouse->send("quit");
        EXPECT_EQ(mouse->wait(10s), 0);
        fs::remove(socketPath());
    }
}

// One owner per mouse: a second driver refuses, and the commands that change
// the configuration are carried out by the running driver.
TEST_F(RunEndToEndTest, ASecondDriverRefusesAndSetChangesTheRunningDriver) {
    KeyWindow window(xvfb.display());
    ASSERT_TRUE(window.ready());
    auto mouse = startMouse();
    auto run = startActivatedDriver(*mouse, 31, 0);  // Copy

    Program second(tarvikctl({"run"}), xvfb.display(), runtimeFolder());
    EXPECT_TRUE(second.waitForText("already runs"));
    EXPECT_EQ(second.wait(10s), 1);

    Program status(tarvikctl({"status"}), xvfb.display(), runtimeFolder());
    EXPECT_TRUE(status.waitForLine("a driver runs for this mouse"));
    EXPECT_TRUE(status.waitForLine("driver working"));
    EXPECT_TRUE(status.waitForLine("current configuration: 1"));
    EXPECT_EQ(status.wait(10s), 0);

    Program set(tarvikctl({"set", "K2=32"}), xvfb.display(), runtimeFolder());  // Paste
    EXPECT_EQ(set.wait(10s), 0);
    ASSERT_TRUE(run->waitForLine("click button 2 to start")) << "the running driver sent it";
    mouse->send("release");
    ASSERT_TRUE(run->waitForLine("driver working"));
    ASSERT_TRUE(pressUntil(*mouse, 2, [&] { return window.waitForKeys(4, 1s); }));
    EXPECT_EQ(window.keys(),
              (std::vector<std::string>{"Control_L down", "v down", "v up", "Control_L up"}));
    EXPECT_EQ(loadIniFileOrEmpty(folder.path() / "config.ini").readInt("Config1", "K2", 5), 32);

    run->signal(SIGTERM);
    EXPECT_EQ(run->wait(10s), 0);
    mouse->send("quit");
    EXPECT_EQ(mouse->wait(10s), 0);
}

}  // namespace
}  // namespace tarvik
