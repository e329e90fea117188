// The configuration that follows the program in front, for real: tarvikctl run
// against tarvik-virtual-mouse on an X server of its own with openbox, while
// xdotool activates two windows of different classes in turn.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "storage/profile_file.h"
#include "storage/settings_file.h"
#include "tests/support/display_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

// X11 last: its macros would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kWindowManager = "/usr/bin/openbox";
constexpr const char* kXdotool = "/usr/bin/xdotool";

// The fire-time report that ends each send step: configuration 1's 50 ms,
// configuration 3's 160 ms.
constexpr const char* kConfigurationOneSent = "feature 07 12 06 00 00 00 00 00 00";
constexpr const char* kConfigurationThreeSent = "feature 07 12 14 00 00 00 00 00 00";

bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Top-level windows of this process with the class given, as a program of
// that class would map them.
class ClassWindows {
  public:
    explicit ClassWindows(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~ClassWindows() {
        if (display_) {
            XCloseDisplay(display_);
        }
    }
    bool open() const { return display_ != nullptr; }
    bool managed() const {
        return XGetSelectionOwner(display_, XInternAtom(display_, "WM_S0", False)) != None;
    }

    Window make(const char* windowClass) {
        const Window window =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        XClassHint hint{};
        std::string name = windowClass;
        std::string cls = windowClass;
        hint.res_name = name.data();
        hint.res_class = cls.data();
        XSetClassHint(display_, window, &hint);
        const unsigned long pid = static_cast<unsigned long>(::getpid());
        XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        XMapWindow(display_, window);
        XSync(display_, False);
        return window;
    }

  private:
    Display* display_;
};

class AppsEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!XvfbServer::installed() || ::access(kWindowManager, X_OK) != 0 ||
            ::access(kXdotool, X_OK) != 0) {
            GTEST_SKIP() << "Xvfb, openbox or xdotool is not installed (scripts/setup-debian.sh)";
        }
        ASSERT_FALSE(xvfb.display().empty());
        IniDocument doc;
        writeCurConfig(doc, 1);
        writeUiLanguage(doc, UiLanguage::English);
        DeviceSettings three;
        three.fireTime = 160;
        writeConfiguration(doc, configurationSection(3), three);
        ASSERT_TRUE(saveIniFile(settingsFile(), doc));
    }

    fs::path settingsFile() const { return folder.path() / "config.ini"; }
    std::string socketPath() const { return pathToUtf8(folder.path() / "mouse.sock"); }
    std::string runtimeFolder() {
        const fs::path run = folder.path() / "run";
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
        return pathToUtf8(run);
    }
    std::vector<std::string> tarvikctl(std::vector<std::string> args) const {
        std::vector<std::string> line = {TARVIKCTL_PROGRAM, "--folder", pathToUtf8(folder.path()),
                                         "--virtual-mouse", socketPath()};
        line.insert(line.end(), args.begin(), args.end());
        return line;
    }
    // Runs a program to its end; its lines, or a failure.
    std::vector<std::string> runToEnd(std::vector<std::string> args) {
        const std::string name = args.front();
        DisplayProgram program(std::move(args), xvfb.display(), runtimeFolder());
        std::vector<std::string> lines;
        while (const auto line = program.readLine(std::chrono::steady_clock::now() + 10s)) {
            lines.push_back(*line);
        }
        EXPECT_EQ(program.wait(10s), 0) << name;
        return lines;
    }
    void activate(Window window) {
        DisplayProgram xdotool({kXdotool, "windowactivate", std::to_string(window)},
                               xvfb.display());
        EXPECT_EQ(xdotool.wait(10s), 0);
    }
    std::unique_ptr<ChildProcess> startWindowManager() {
        const std::string display = xvfb.display();
        const std::string home = pathToUtf8(folder.path() / "home");
        fs::create_directories(home);
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{kWindowManager, "--sm-disable"}, [display, home] {
                ::setenv("DISPLAY", display.c_str(), 1);
                ::setenv("HOME", home.c_str(), 1);
                ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
                ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            });
    }
    int curConfigOnDisk() const { return readCurConfig(loadIniFileOrEmpty(settingsFile())); }

    XvfbServer xvfb;
    TempFolder folder;
};

TEST_F(AppsEndToEndTest, TheWindowInFrontChoosesTheConfigurationAndCurConfigStays) {
    ClassWindows windows(xvfb.display());
    ASSERT_TRUE(windows.open());
    const auto windowManager = startWindowManager();
    ASSERT_TRUE(eventually([&] { return windows.managed(); })) << "openbox did not start";
    const Window game = windows.make("GameWindow");
    const Window other = windows.make("OtherWindow");
    activate(other);

    // Bound with no driver running: the bindings file alone.
    runToEnd(tarvikctl({"apps", "add", "gamewindow", "3"}));
    ASSERT_TRUE(fs::exists(folder.path() / "applications.ini"));

    DisplayProgram mouse({TARVIK_VIRTUAL_MOUSE_PROGRAM, socketPath()}, xvfb.display());
    ASSERT_TRUE(eventually([&] { return fs::exists(socketPath()); }));
    DisplayProgram run(tarvikctl({"run"}), xvfb.display(), runtimeFolder());
    ASSERT_TRUE(mouse.waitForLine(kConfigurationOneSent));
    ASSERT_TRUE(run.waitForLine("click button 6 to start"));

    activate(game);
    ASSERT_TRUE(mouse.waitForLine(kConfigurationThreeSent));
    EXPECT_EQ(curConfigOnDisk(), 1);
    const auto status = runToEnd(tarvikctl({"status"}));
    EXPECT_NE(
        std::find(status.begin(), status.end(), "current configuration: Profile 3 · gamewindow"),
        status.end())
        << ::testing::PrintToString(status);
    EXPECT_NE(std::find(status.begin(), status.end(), "your configuration: 1"), status.end());
    EXPECT_NE(std::find(status.begin(), status.end(),
                        "the configuration follows the program in front (X11)"),
              status.end());

    activate(other);
    ASSERT_TRUE(mouse.waitForLine(kConfigurationOneSent));
    EXPECT_EQ(curConfigOnDisk(), 1);

    // Through the running driver: the binding goes, the window stays in front.
    activate(game);
    ASSERT_TRUE(mouse.waitForLine(kConfigurationThreeSent));
    runToEnd(tarvikctl({"apps", "remove", "gamewindow"}));
    ASSERT_TRUE(mouse.waitForLine(kConfigurationOneSent));
    EXPECT_EQ(runToEnd(tarvikctl({"apps", "list"})),
              std::vector<std::string>{"No program is bound to a configuration."});

    run.signal(SIGINT);
    EXPECT_EQ(run.wait(10s), 0);
    EXPECT_EQ(curConfigOnDisk(), 1);
    mouse.send("quit");
    EXPECT_EQ(mouse.wait(10s), 0);
}

}  // namespace
}  // namespace tarvik
