#include <windows.h>

#include "platform/system.h"
#include "platform/windows/layout_in_front.h"
#include "platform/windows/own_input.h"

namespace tarvik {

namespace {

class WindowsInputSynth final : public InputSynth {
  public:
    void key(const KeyStroke& stroke) override {
        DWORD flags = 0;
        if (stroke.up) {
            flags |= KEYEVENTF_KEYUP;
        }
        if (stroke.extended) {
            flags |= KEYEVENTF_EXTENDEDKEY;
        }
        keybd_event(stroke.virtualKey, static_cast<BYTE>(stroke.scanCode), flags, kOwnInputTag);
    }

    void mouseButton(MouseButton button, bool down) override {
        DWORD flags = 0;
        switch (button) {
            case MouseButton::Left:
                flags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
                break;
            case MouseButton::Right:
                flags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
                break;
            case MouseButton::Middle:
                flags = down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
                break;
        }
        mouse_event(flags, 0, 0, 0, kOwnInputTag);  // wherever the pointer is
    }

    // The keys go to the program in front, which reads them with its own
    // layout, not this program's.
    std::uint16_t scanCodeOf(std::uint8_t virtualKey) const override {
        return static_cast<std::uint16_t>(
            MapVirtualKeyExW(virtualKey, MAPVK_VK_TO_VSC, keyboardLayoutInFront()));
    }

    bool available() const override { return true; }
};

}  // namespace

std::unique_ptr<InputSynth> makeSystemInputSynth() {
    return std::make_unique<WindowsInputSynth>();
}

}  // namespace tarvik
