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
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

// X11 last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Deadline = ChildProcess::Deadline;

// tarvikctl or the virtual mouse on the test's own X server.
class Program : public ChildProcess {
  public:
    Program(std::vector<std::string> args, const std::string& display)
        : ChildProcess(std::move(args), [display] {
              ::setenv("DISPLAY", display.c_str(), 1);
              ::unsetenv("WAYLAND_DISPLAY");
              ::unsetenv("XDG_SESSION_TYPE");
          }) {}

    void send(const std::string& line) { writeLine(line); }
    std::optional<std::string> readLine(Deadline deadline) { return nextLine(deadline); }
    // Reads lines until one equals `line`; false at the deadline.
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout = 10s) {
        const Deadline deadline = std::chrono::steady_clock::now() + timeout;
        while (const auto next = readLine(deadline)) {
            seen.push_back(*next);
            if (*next == line) {
                return true;
            }
        }
        return false;
    }
    std::optional<int> wait(std::chrono::milliseconds timeout) { return waitFor(timeout); }

    std::vector<std::string> seen;
};

// The keys the X server delivers: a window of its own holds the input focus
// and collects every key press and release, which synthesised keys reach as
// typed ones do.
class KeyWindow {
  public:
    explicit KeyWindow(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (!display_) {
            return;
        }
        window_ =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(display_, window_);
        for (XEvent event; XNextEvent(display_, &event) == 0 && event.type != MapNotify;) {
        }
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
        ready_ = true;
    }
    ~KeyWindow() {
        if (display_) {
            XCloseDisplay(display_);
        }
    }
    KeyWindow(const KeyWindow&) = delete;
    KeyWindow& operator=(const KeyWindow&) = delete;

    bool ready() const { return ready_; }

    // "Control_L down", "c up", in the order they came.
    const std::vector<std::string>& keys() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == KeyPress || event.type == KeyRelease) {
                const KeySym keysym =
                    XkbKeycodeToKeysym(display_, static_cast<KeyCode>(event.xkey.keycode), 0, 0);
                const char* name = XKeysymToString(keysym);
                keys_.push_back(std::string(name ? name : "?") +
                                (event.type == KeyPress ? " down" : " up"));
            }
        }
        return keys_;
    }
    bool waitForKeys(std::size_t count, std::chrono::milliseconds timeout = 5s) {
        const Deadline deadline = std::chrono::steady_clock::now() + timeout;
        while (keys().size() < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            ::usleep(500);
        }
        return true;
    }

  private:
    Display* display_;
    Window window_ = 0;
    bool ready_ = false;
    std::vector<std::string> keys_;
};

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
        macros.loadFrom(std::vector<MacroRecord>{tapMacro()});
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

}  // namespace
}  // namespace tarvik
