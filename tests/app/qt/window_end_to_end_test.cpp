// tarvik-mouse as a program against tarvik-virtual-mouse, on an X server of
// its own: the window appears under its title, the configuration goes to the
// mouse, a second start only asks the first to show itself, and the program
// ends through the close sequence on a signal, or at once when the mouse is
// unplugged.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "storage/profile_file.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

// X11 last: its macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Program : public ChildProcess {
  public:
    Program(std::vector<std::string> args, const std::string& display,
            const std::string& runtimeFolder)
        : ChildProcess(std::move(args), [display, runtimeFolder] {
              ::setenv("DISPLAY", display.c_str(), 1);
              ::unsetenv("WAYLAND_DISPLAY");
              ::unsetenv("QT_QPA_PLATFORM");
              ::setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
              ::dup2(STDOUT_FILENO, STDERR_FILENO);
          }) {}

    void send(const std::string& line) { writeLine(line); }
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout = 10s) {
        const Deadline deadline = std::chrono::steady_clock::now() + timeout;
        while (const auto next = nextLine(deadline)) {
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

// The top-level windows of the X server, looked up by their title.
class Screen {
  public:
    explicit Screen(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~Screen() {
        if (display_) {
            XCloseDisplay(display_);
        }
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool open() const { return display_ != nullptr; }

    struct Found {
        int width = 0, height = 0;
        bool viewable = false;
    };
    std::optional<Found> find(const std::string& title) {
        XSync(display_, False);
        return findBelow(DefaultRootWindow(display_), title);
    }
    // Polls until a viewable window with the title shows (or none does).
    std::optional<Found> waitForViewable(const std::string& title, bool present = true) {
        for (int i = 0; i < 200; ++i) {
            const auto found = find(title);
            if ((found && found->viewable) == present) {
                return found;
            }
            std::this_thread::sleep_for(50ms);
        }
        return find(title);
    }

  private:
    std::optional<Found> findBelow(Window window, const std::string& title) {
        char* name = nullptr;
        if (XFetchName(display_, window, &name) && name) {
            const bool match = title == name;
            XFree(name);
            XWindowAttributes attributes;
            if (match && XGetWindowAttributes(display_, window, &attributes)) {
                return Found{attributes.width, attributes.height,
                             attributes.map_state == IsViewable};
            }
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count)) {
            return std::nullopt;
        }
        std::optional<Found> found;
        for (unsigned int i = 0; i < count && !found; ++i) {
            found = findBelow(children[i], title);
        }
        if (children) {
            XFree(children);
        }
        return found;
    }

    Display* display_;
};

constexpr const char* kTitle = "TARVIK GAMING MOUSE";
// The last report of the send step and the shutdown report of the close
// sequence, as the virtual mouse prints them.
constexpr const char* kFireTimeReport = "feature 07 12 06 00 00 00 00 00 00";
constexpr const char* kShutdownReport = "feature 07 20 00 00 00 00 00 00 00";

class WindowEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!XvfbServer::installed()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ASSERT_FALSE(xvfb.display().empty());
        // The shipped files, in a folder of the test's own: the program
        // writes its settings beside them.
        const fs::path shipped = TARVIK_RUNTIME_FOLDER;
        for (const char* file : {"config.ini", "Macro_EN.dat", "Macro_CN.dat"}) {
            fs::copy_file(shipped / file, folder.path() / file);
        }
        fs::copy(shipped / "skins", folder.path() / "skins", fs::copy_options::recursive);
        fs::create_directories(runtime());
        fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
        mouse = std::make_unique<Program>(
            std::vector<std::string>{TARVIK_VIRTUAL_MOUSE_PROGRAM, socket()}, xvfb.display(),
            pathToUtf8(runtime()));
        for (int i = 0; i < 5000 && !fs::exists(socket()); ++i) {
            ::usleep(1000);
        }
    }
    void TearDown() override {
        if (mouse) {
            mouse->send("quit");
            EXPECT_EQ(mouse->wait(10s), 0);
        }
    }

    fs::path runtime() const { return folder.path() / "run"; }
    std::string socket() const { return pathToUtf8(folder.path() / "mouse.sock"); }
    std::unique_ptr<Program> startWindow() {
        return std::make_unique<Program>(
            std::vector<std::string>{TARVIK_MOUSE_PROGRAM, "--folder", pathToUtf8(folder.path()),
                                     "--virtual-mouse", socket()},
            xvfb.display(), pathToUtf8(runtime()));
    }

    XvfbServer xvfb;
    TempFolder folder;
    std::unique_ptr<Program> mouse;
};

TEST_F(WindowEndToEndTest, ShowsTheWindowSendsTheConfigurationAndClosesOnASignal) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    for (const int stop : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(stop);
        auto window = startWindow();
        ASSERT_TRUE(mouse->waitForLine(kFireTimeReport)) << "the first send step";
        const auto shown = screen.waitForViewable(kTitle);
        ASSERT_TRUE(shown && shown->viewable) << "no window titled " << kTitle;
        EXPECT_GT(shown->width, 100);
        EXPECT_GT(shown->height, 100);

        // A second start asks the first to show itself and ends.
        auto second = startWindow();
        EXPECT_EQ(second->wait(10s), 0);

        window->signal(stop);
        EXPECT_EQ(window->wait(10s), 0);
        EXPECT_TRUE(mouse->waitForLine(kShutdownReport)) << "the close sequence";
        const auto gone = screen.waitForViewable(kTitle, false);
        EXPECT_FALSE(gone && gone->viewable);
    }
}

TEST_F(WindowEndToEndTest, UnpluggingTheMouseClosesTheWindowAtOnce) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    auto window = startWindow();
    ASSERT_TRUE(mouse->waitForLine(kFireTimeReport));
    ASSERT_TRUE(screen.waitForViewable(kTitle));

    mouse->send("unplug");
    EXPECT_EQ(window->wait(10s), 1);
    const auto gone = screen.waitForViewable(kTitle, false);
    EXPECT_FALSE(gone && gone->viewable);
}

}  // namespace
}  // namespace tarvik
