// The notice of a DPI step made by the mouse's button, end to end: on a bus of
// the test's own, through a notification service that records each call, or,
// with no service on the bus, in the program's own window.
#include <unistd.h>

#include "tests/app/qt/window_end_to_end.h"
#include "tests/support/child_process.h"

namespace tarvik {
namespace {

constexpr const char* kBusDaemon = "/usr/bin/dbus-daemon";
// Button 7 of the shipped configuration steps the DPI up: levels 2 and 3
// stand for 1600 and 2400.
constexpr const char* kLevel2 = "DPI 2 · 1600";
constexpr const char* kLevel3 = "DPI 3 · 2400";

class NoticeEndToEndTest : public WindowOnADesktopTest {
  protected:
    // A shown window whose UTF-8 title (_NET_WM_NAME) is `title`, or 0.
    Window shownTitled(const std::string& title) {
        XSync(screen.display(), False);
        return titledBelow(DefaultRootWindow(screen.display()), title);
    }
    Window titledBelow(Window window, const std::string& title) {
        Display* display = screen.display();
        const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, name, 0, 256, False, utf8, &type, &format, &count,
                               &after, &data) == Success &&
            data) {
            const bool match = std::string(reinterpret_cast<char*>(data), count) == title;
            XFree(data);
            if (match && viewable(window)) {
                return window;
            }
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &childCount)) {
            return 0;
        }
        Window found = 0;
        for (unsigned int i = 0; i < childCount && !found; ++i) {
            found = titledBelow(children[i], title);
        }
        if (children) {
            XFree(children);
        }
        return found;
    }
    // Polls until such a window shows (or none does, when not `present`).
    Window waitForTitled(const std::string& title, bool present = true) {
        eventually([&] { return (shownTitled(title) != 0) == present; });
        return shownTitled(title);
    }

    void SetUp() override {
        WindowOnADesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (::access(kBusDaemon, X_OK) != 0) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        bus = std::make_unique<ChildProcess>(
            std::vector<std::string>{kBusDaemon, "--session", "--nofork", "--print-address=1"});
        const auto address = bus->nextLine(std::chrono::steady_clock::now() + 10s);
        ASSERT_TRUE(address && !address->empty()) << "the bus did not start";
        busAddress = *address;
    }
    void TearDown() override {
        if (bus) {
            bus->signal(SIGTERM);
        }
        WindowOnADesktopTest::TearDown();
    }

    // The window on the test's bus, its driver working.
    std::unique_ptr<Program> startWorkingWindow() {
        auto program = startWindow({{"DBUS_SESSION_BUS_ADDRESS", busAddress}});
        if (!mouse->waitForLine(kFireTimeReport)) {
            ADD_FAILURE() << "no first send step";
            return nullptr;
        }
        const auto found = screen.waitForViewable(kTitle);
        if (!found || !found->viewable) {
            ADD_FAILURE() << "no window titled " << kTitle;
            return nullptr;
        }
        mainWindow = found->window;
        mouse->send("release");  // the activation report
        std::this_thread::sleep_for(300ms);
        return program;
    }
    void pressDpiUp() {
        mouse->send("press 7");
        mouse->send("release");
    }

    std::unique_ptr<ChildProcess> bus;
    std::string busAddress;
    Window mainWindow = 0;
};

TEST_F(NoticeEndToEndTest, TheNotificationServiceGetsATransientNoticeThatReplacesTheLast) {
    startDesktop(false);
    Program service({TARVIK_FAKE_NOTIFICATION_SERVICE}, xvfb.display(), {},
                    {{"DBUS_SESSION_BUS_ADDRESS", busAddress}});
    ASSERT_TRUE(service.waitForLine("ready")) << "the fake service did not start";
    const auto program = startWorkingWindow();
    ASSERT_TRUE(program);

    pressDpiUp();
    const auto first = service.nextLine(std::chrono::steady_clock::now() + 10s);
    ASSERT_TRUE(first) << "no notice reached the service";
    EXPECT_EQ(*first, std::string("notify 0 1 1500 ") + kLevel2);
    // The service answered with id 41: the next notice replaces it. A press
    // that comes while the first is still being carried out is dropped, as
    // the mouse's presses are: pressed again until one is taken.
    std::optional<std::string> second;
    for (int attempt = 0; attempt < 5 && !second; ++attempt) {
        pressDpiUp();
        second = service.nextLine(std::chrono::steady_clock::now() + 3s);
    }
    ASSERT_TRUE(second) << "no second notice";
    EXPECT_EQ(*second, std::string("notify 41 1 1500 ") + kLevel3);
    EXPECT_EQ(shownTitled(kLevel2), 0u) << "a window of its own beside the service";
}

TEST_F(NoticeEndToEndTest, WithoutAServiceTheNoticeShowsInItsOwnWindowWithoutTheFocus) {
    startDesktop(false);
    const auto program = startWorkingWindow();
    ASSERT_TRUE(program);
    Window focusBefore = 0;
    int revert = 0;
    XGetInputFocus(screen.display(), &focusBefore, &revert);

    pressDpiUp();
    const Window shown = waitForTitled(kLevel2);
    ASSERT_NE(shown, 0u) << "no notice window";
    Window focusAfter = 0;
    XGetInputFocus(screen.display(), &focusAfter, &revert);
    EXPECT_NE(focusAfter, shown);
    EXPECT_EQ(focusAfter, focusBefore) << "the notice took the focus";

    // The next one replaces it: one window, with the new text.
    Window replaced = 0;
    for (int attempt = 0; attempt < 5 && !replaced; ++attempt) {
        pressDpiUp();
        eventually([&] { return (replaced = shownTitled(kLevel3)) != 0; }, 3s);
    }
    ASSERT_NE(replaced, 0u) << "the notice was not replaced";
    EXPECT_EQ(shownTitled(kLevel2), 0u) << "two notices stacked";
    // And it goes by itself.
    EXPECT_EQ(waitForTitled(kLevel3, false), 0u) << "the notice stays";
}

}  // namespace
}  // namespace tarvik
