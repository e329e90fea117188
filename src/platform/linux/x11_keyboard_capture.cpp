// The recorder's keyboard on an X display: an active grab of the keyboard on
// the root window, on a connection of the capture's own, read on a thread of
// its own.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/key_table.h"
#include "platform/linux/keyboard_capture_backends.h"
#include "platform/linux/unique_fd.h"

namespace tarvik {

namespace {

using namespace std::chrono_literals;

// Another program's grab usually ends within moments: the window manager
// holds the keyboard while it handles one of its shortcuts.
constexpr int kGrabAttempts = 25;
constexpr auto kGrabRetryPause = 20ms;

const char* grabFailure(int status) {
    switch (status) {
        case AlreadyGrabbed:
            return "another program holds the keyboard";
        case GrabFrozen:
            return "the keyboard is frozen by another program's grab";
        case GrabNotViewable:
            return "the root window is not viewable";
        case GrabInvalidTime:
            return "the grab time is invalid";
        default:
            return "the X server refused the grab";
    }
}

bool isKeypadNavigation(KeySym keysym) {
    return keysym >= XK_KP_Home && keysym <= XK_KP_Delete;
}

class X11KeyboardCapture final : public KeyboardCapture {
  public:
    X11KeyboardCapture(std::string displayName, const Clock& clock)
        : displayName_(std::move(displayName)), clock_(clock) {}
    ~X11KeyboardCapture() override { stop(); }
    X11KeyboardCapture(const X11KeyboardCapture&) = delete;
    X11KeyboardCapture& operator=(const X11KeyboardCapture&) = delete;

    bool start(std::function<void(const CapturedKey&)> deliver) override {
        const std::lock_guard lock(mutex_);
        if (thread_.joinable()) {
            setProblem("the keyboard is already being captured");
            return false;
        }
        Display* display = XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
        if (display == nullptr) {
            const char* name = displayName_.empty() ? XDisplayName(nullptr) : displayName_.c_str();
            setProblem((name == nullptr || *name == '\0')
                           ? std::string("no X display is set")
                           : "the X display " + std::string(name) + " cannot be opened");
            return false;
        }
        int wake[2];
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            setProblem(std::string("cannot make a pipe: ") + std::strerror(errno));
            XCloseDisplay(display);
            return false;
        }
        UniqueFd wakeRead(wake[0]);
        UniqueFd wakeWrite(wake[1]);

        // With detectable auto-repeat the server sends a held key's repeats
        // as presses alone, without the release before each.
        Bool detectable = False;
        XkbSetDetectableAutoRepeat(display, True, &detectable);

        int status = GrabSuccess;
        for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
            status = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                   GrabModeAsync, CurrentTime);
            if (status == GrabSuccess) {
                break;
            }
            std::this_thread::sleep_for(kGrabRetryPause);
        }
        if (status != GrabSuccess) {
            setProblem(std::string("the X keyboard cannot be grabbed: ") + grabFailure(status));
            XCloseDisplay(display);
            return false;
        }
        XSync(display, False);

        setProblem({});
        display_ = display;
        wakeWrite_ = std::move(wakeWrite);
        // Xlib is used by one thread at a time: this one until the thread
        // starts, the capture's thread until it is joined.
        thread_ = std::thread([this, wakeRead = std::move(wakeRead), deliver = std::move(deliver),
                               repeatsAreReleased = detectable == False] {
            run(wakeRead.get(), deliver, repeatsAreReleased);
        });
        return true;
    }

    void stop() override {
        const std::lock_guard lock(mutex_);
        if (!thread_.joinable()) {
            return;
        }
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(wakeWrite_.get(), &byte, 1);
        thread_.join();
        wakeWrite_.reset();
        XUngrabKeyboard(display_, CurrentTime);
        XFlush(display_);
        XCloseDisplay(display_);
        display_ = nullptr;
    }

    Reach reach() const override { return Reach::Desktop; }

    std::string problem() const override {
        const std::lock_guard lock(problemMutex_);
        return problem_;
    }

  private:
    void setProblem(std::string problem) {
        const std::lock_guard lock(problemMutex_);
        problem_ = std::move(problem);
    }

    // The key as Windows names it: the keysym of the key's first level, so
    // that Shift+1 is still the key 1; the keypad gives its digits while
    // Num Lock is on (and Shift is not held), as on Windows.
    std::optional<std::uint8_t> virtualKeyOf(const XKeyEvent& event) const {
        KeySym keysym = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(event.keycode), 0, 0);
        if (isKeypadNavigation(keysym)) {
            const unsigned int numLock = XkbKeysymToModifiers(display_, XK_Num_Lock);
            const bool numLockOn = numLock != 0 && (event.state & numLock) != 0;
            const bool shift = (event.state & ShiftMask) != 0;
            if (numLockOn != shift) {
                const KeySym digit =
                    XkbKeycodeToKeysym(display_, static_cast<KeyCode>(event.keycode), 0, 1);
                if (digit != NoSymbol) {
                    keysym = digit;
                }
            }
        }
        return virtualKeyOfKeysym(static_cast<std::uint32_t>(keysym));
    }

    // Without detectable auto-repeat a held key gives release and press
    // pairs with the same time stamp; the release is not the user's.
    bool isAutoRepeatRelease(const XKeyEvent& release) const {
        if (XEventsQueued(display_, QueuedAfterReading) == 0) {
            return false;
        }
        XEvent next;
        XPeekEvent(display_, &next);
        return next.type == KeyPress && next.xkey.keycode == release.keycode &&
               next.xkey.time == release.time;
    }

    void handle(XEvent& event, const std::function<void(const CapturedKey&)>& deliver,
                bool repeatsAreReleased) {
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            return;
        }
        if (event.type != KeyPress && event.type != KeyRelease) {
            return;
        }
        const bool down = event.type == KeyPress;
        const Clock::TimePoint when = clock_.now();
        if (!down && repeatsAreReleased && isAutoRepeatRelease(event.xkey)) {
            return;
        }
        if (const auto virtualKey = virtualKeyOf(event.xkey)) {
            deliver({*virtualKey, down, when});
        }
    }

    void run(int wake, const std::function<void(const CapturedKey&)>& deliver,
             bool repeatsAreReleased) {
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                handle(event, deliver, repeatsAreReleased);
            }
            pollfd fds[] = {{wake, POLLIN, 0}, {ConnectionNumber(display_), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                return;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                return;
            }
        }
    }

    std::string displayName_;
    const Clock& clock_;
    std::mutex mutex_;  // start and stop
    mutable std::mutex problemMutex_;
    std::string problem_;
    Display* display_ = nullptr;
    UniqueFd wakeWrite_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<KeyboardCapture> makeX11KeyboardCapture(std::string displayName,
                                                        const Clock& clock) {
    return std::make_unique<X11KeyboardCapture>(std::move(displayName), clock);
}

}  // namespace tarvik
