// The recorder's keyboard on an X display: an active grab of the keyboard on
// the root window, on a connection of the capture's own, read on a thread of
// its own. The grab is an XInput 2 grab: its events name the device each key
// came from, so the keys this program plays itself (through its uinput
// device or XTest) are told from the user's and left out.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/key_table.h"
#include "platform/linux/keyboard_capture_backends.h"
#include "platform/linux/own_input_device.h"
#include "platform/linux/own_xtest_keys.h"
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
    X11KeyboardCapture(std::string displayName, const Clock& clock,
                       std::unique_ptr<KeyboardLayout> layout)
        : displayName_(std::move(displayName)), clock_(clock), layout_(std::move(layout)) {}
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

        int opcode = 0;
        int firstEvent = 0;
        int firstError = 0;
        int major = 2;
        int minor = 0;
        if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) ||
            XIQueryVersion(display, &major, &minor) != Success) {
            setProblem("the X display has no XInput 2 extension");
            XCloseDisplay(display);
            return false;
        }
        const int keyboard = masterKeyboard(display);
        if (keyboard == 0) {
            setProblem("the X display has no keyboard");
            XCloseDisplay(display);
            return false;
        }

        std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
        XISetMask(bits.data(), XI_KeyPress);
        XISetMask(bits.data(), XI_KeyRelease);
        XIEventMask keys{keyboard, static_cast<int>(bits.size()), bits.data()};
        int status = GrabSuccess;
        for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
            status = XIGrabDevice(display, keyboard, DefaultRootWindow(display), CurrentTime, 0,
                                  GrabModeAsync, GrabModeAsync, False, &keys);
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
        // A device plugged in or out may take another's number.
        std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> hierarchyBits{};
        XISetMask(hierarchyBits.data(), XI_HierarchyChanged);
        XIEventMask hierarchy{XIAllDevices, static_cast<int>(hierarchyBits.size()),
                              hierarchyBits.data()};
        XISelectEvents(display, DefaultRootWindow(display), &hierarchy, 1);
        ownXTestKeys().watch(true);
        XSync(display, False);

        setProblem({});
        display_ = display;
        keyboard_ = keyboard;
        xinputOpcode_ = opcode;
        sources_.clear();
        ownKeysDown_.clear();
        wakeWrite_ = std::move(wakeWrite);
        // Xlib is used by one thread at a time: this one until the thread
        // starts, the capture's thread until it is joined.
        thread_ = std::thread([this, wakeRead = std::move(wakeRead), deliver = std::move(deliver)] {
            run(wakeRead.get(), deliver);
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
        ownXTestKeys().watch(false);
        XIUngrabDevice(display_, keyboard_, CurrentTime);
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

    // The keyboard the core protocol's keyboard is: the one paired with the
    // client's pointer, which the server names once asked (the first master
    // pointer unless the client was given another).
    static int masterKeyboard(Display* display) {
        int pointer = 0;
        XIGetClientPointer(display, 0, &pointer);
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display, XIAllMasterDevices, &count);
        int keyboard = 0;
        for (int i = 0; i < count; ++i) {
            if (info[i].use == XIMasterPointer && (pointer == 0 || info[i].deviceid == pointer)) {
                keyboard = info[i].attachment;
                break;
            }
        }
        XIFreeDeviceInfo(info);
        return keyboard;
    }

    enum class Source { User, OwnDevice, XTest };

    Source sourceOf(int device) {
        if (const auto known = sources_.find(device); known != sources_.end()) {
            return known->second;
        }
        Source source = Source::User;
        int count = 0;
        if (XIDeviceInfo* info = XIQueryDevice(display_, device, &count)) {
            if (count > 0 && isOwnXInputDevice(info->name)) {
                source = Source::OwnDevice;
            }
            XIFreeDeviceInfo(info);
        }
        if (source == Source::User && isXTestDevice(device)) {
            source = Source::XTest;
        }
        sources_.emplace(device, source);
        return source;
    }

    bool isXTestDevice(int device) {
        const Atom property = XInternAtom(display_, "XTEST Device", True);
        if (property == 0) {
            return false;
        }
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool found = XIGetProperty(display_, device, property, 0, 1, False, AnyPropertyType,
                                         &type, &format, &items, &after, &data) == Success &&
                           type != 0;
        XFree(data);
        return found;
    }

    // Whether the key is one this program played. A held key's repeats come
    // from the master keyboard, so a key pressed by the program is the
    // program's until its release.
    bool isOwnKey(const XIDeviceEvent& event, bool down) {
        const auto keycode = static_cast<unsigned int>(event.detail);
        if ((event.flags & XIKeyRepeat) != 0) {
            return ownKeysDown_.contains(keycode);
        }
        const Source source = sourceOf(event.sourceid);
        const bool own = source == Source::OwnDevice ||
                         (source == Source::XTest && ownXTestKeys().takeOwn(keycode, down));
        if (own && down) {
            ownKeysDown_.insert(keycode);
        } else if (!down || !own) {
            ownKeysDown_.erase(keycode);
        }
        return own;
    }

    // The key as Windows names it: the keysym of the key's first level, so
    // that Shift+1 is still the key 1; the keypad gives its digits while
    // Num Lock is on (and Shift is not held), as on Windows.
    std::optional<std::uint8_t> virtualKeyOf(unsigned int keycode, unsigned int state) const {
        KeySym keysym = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0);
        // X keycodes are evdev codes + 8; the layout names them as the evdev
        // capture does, in the group in force.
        if (layout_ && !isKeypadNavigation(keysym) && keycode >= 8) {
            if (const auto virtualKey =
                    layout_->virtualKeyOf(static_cast<std::uint16_t>(keycode - 8))) {
                return virtualKey;
            }
        }
        if (isKeypadNavigation(keysym)) {
            const unsigned int numLock = XkbKeysymToModifiers(display_, XK_Num_Lock);
            const bool numLockOn = numLock != 0 && (state & numLock) != 0;
            const bool shift = (state & ShiftMask) != 0;
            if (numLockOn != shift) {
                const KeySym digit =
                    XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 1);
                if (digit != NoSymbol) {
                    keysym = digit;
                }
            }
        }
        return virtualKeyOfKeysym(static_cast<std::uint32_t>(keysym));
    }

    void handle(XEvent& event, const std::function<void(const CapturedKey&)>& deliver) {
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            return;
        }
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != xinputOpcode_ ||
            !XGetEventData(display_, &cookie)) {
            return;
        }
        if (cookie.evtype == XI_HierarchyChanged) {
            sources_.clear();
        } else if (cookie.evtype == XI_KeyPress || cookie.evtype == XI_KeyRelease) {
            const auto& key = *static_cast<const XIDeviceEvent*>(cookie.data);
            const bool down = cookie.evtype == XI_KeyPress;
            const Clock::TimePoint when = clock_.now();
            if (!isOwnKey(key, down)) {
                if (const auto virtualKey =
                        virtualKeyOf(static_cast<unsigned int>(key.detail),
                                     static_cast<unsigned int>(key.mods.effective))) {
                    deliver({*virtualKey, down, when});
                }
            }
        }
        XFreeEventData(display_, &cookie);
    }

    void run(int wake, const std::function<void(const CapturedKey&)>& deliver) {
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                handle(event, deliver);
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
    int keyboard_ = 0;
    int xinputOpcode_ = 0;
    // The capture's thread alone uses these while it runs.
    std::unordered_map<int, Source> sources_;
    std::set<unsigned int> ownKeysDown_;
    UniqueFd wakeWrite_;
    std::thread thread_;
    std::unique_ptr<KeyboardLayout> layout_;
};

}  // namespace

std::unique_ptr<KeyboardCapture> makeX11KeyboardCapture(std::string displayName, const Clock& clock,
                                                        std::unique_ptr<KeyboardLayout> layout) {
    return std::make_unique<X11KeyboardCapture>(std::move(displayName), clock, std::move(layout));
}

}  // namespace tarvik
