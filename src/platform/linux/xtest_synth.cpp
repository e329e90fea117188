#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <mutex>

#include "platform/key_table.h"
#include "platform/linux/input_synth_backends.h"
#include "platform/linux/own_xtest_keys.h"

namespace tarvik {

namespace {

unsigned int buttonNumber(MouseButton button) {
    switch (button) {
        case MouseButton::Left:
            return 1;
        case MouseButton::Right:
            return 3;
        case MouseButton::Middle:
            return 2;
    }
    return 1;
}

class XTestSynth final : public InputSynth {
  public:
    explicit XTestSynth(Display* display) : display_(display) {}
    ~XTestSynth() override { XCloseDisplay(display_); }
    XTestSynth(const XTestSynth&) = delete;
    XTestSynth& operator=(const XTestSynth&) = delete;

    void key(const KeyStroke& stroke) override {
        const KeySym keysym = keysymOf(stroke.virtualKey);
        if (keysym == 0) {
            return;
        }
        const std::lock_guard lock(mutex_);
        followKeymapChanges();
        // A keysym that the current keymap does not hold has no keycode;
        // sending keycode 0 would be an X error that ends the process.
        const KeyCode keycode = XKeysymToKeycode(display_, keysym);
        if (keycode == 0) {
            return;
        }
        ownXTestKeys().sent(keycode, !stroke.up);
        XTestFakeKeyEvent(display_, keycode, stroke.up ? False : True, CurrentTime);
        XFlush(display_);
    }

    void mouseButton(MouseButton button, bool down) override {
        const std::lock_guard lock(mutex_);
        XTestFakeButtonEvent(display_, buttonNumber(button), down ? True : False, CurrentTime);
        XFlush(display_);
    }

    std::uint16_t scanCodeOf(std::uint8_t virtualKey) const override {
        return tarvik::scanCodeOf(virtualKey);
    }

    bool available() const override { return true; }

  private:
    // Xlib keeps a copy of the keymap; a layout switch reaches it only as a
    // MappingNotify event, which nobody else reads on this connection.
    void followKeymapChanges() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
            }
        }
    }

    std::mutex mutex_;
    Display* display_;
};

}  // namespace

std::unique_ptr<InputSynth> makeXTestSynth(const std::string& displayName, std::string& error) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) {
        const char* name = displayName.empty() ? XDisplayName(nullptr) : displayName.c_str();
        error = (name == nullptr || *name == '\0')
                    ? std::string("no X display is set")
                    : "the X display " + std::string(name) + " cannot be opened";
        return nullptr;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        error = "the X display has no XTEST extension";
        return nullptr;
    }
    return std::make_unique<XTestSynth>(display);
}

}  // namespace tarvik
