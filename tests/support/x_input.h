// What the X server makes of synthesised input: the keys a focused window
// of the test's own receives, and what is held down. Linux, X11 only.
#pragma once

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// X11 last: its macros would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tarvik {

// A connection to an X server, closed with its handle.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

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
    bool waitForKeys(std::size_t count,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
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

// What the X server holds down: keys by name, pointer buttons by number.
class XInputState {
  public:
    explicit XInputState(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~XInputState() {
        if (display_) {
            XCloseDisplay(display_);
        }
    }
    XInputState(const XInputState&) = delete;
    XInputState& operator=(const XInputState&) = delete;

    // "Shift_L", "Button1", ... for everything down now.
    std::vector<std::string> held() {
        std::vector<std::string> names;
        char keys[32];
        XQueryKeymap(display_, keys);
        for (int code = 8; code < 256; ++code) {
            if (keys[code / 8] & (1 << (code % 8))) {
                const KeySym keysym =
                    XkbKeycodeToKeysym(display_, static_cast<KeyCode>(code), 0, 0);
                const char* name = XKeysymToString(keysym);
                names.push_back(name ? name : "keycode " + std::to_string(code));
            }
        }
        Window root, child;
        int rootX, rootY, x, y;
        unsigned int mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &x, &y,
                      &mask);
        const unsigned int buttons[] = {Button1Mask, Button2Mask, Button3Mask};
        for (int b = 0; b < 3; ++b) {
            if (mask & buttons[b]) {
                names.push_back("Button" + std::to_string(b + 1));
            }
        }
        return names;
    }
    bool waitUntilHeld(const std::vector<std::string>& expected,
                       std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (held() != expected) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            ::usleep(2000);
        }
        return true;
    }

  private:
    Display* display_;
};

}  // namespace tarvik
