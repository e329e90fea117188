#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/key_table.h"
#include "platform/linux/input_synth_backends.h"
#include "platform/linux/layout_key_presser.h"
#include "platform/linux/own_input_device.h"

namespace tarvik {

namespace {

unsigned int buttonCode(MouseButton button) {
    switch (button) {
        case MouseButton::Left:
            return BTN_LEFT;
        case MouseButton::Right:
            return BTN_RIGHT;
        case MouseButton::Middle:
            return BTN_MIDDLE;
    }
    return BTN_LEFT;
}

class UinputSynth final : public InputSynth {
  public:
    UinputSynth(int fd, libevdev_uinput* device, std::unique_ptr<KeyboardLayout> layout)
        : fd_(fd),
          device_(device),
          layout_(std::move(layout)),
          presser_(layout_.get(), [this](std::uint16_t code, int value) { emit(code, value); }) {}
    // Destroying the device makes the kernel release every key and button
    // still down on it, even when the process dies; the program releases
    // them itself first (HeldInputLedger), as XTest has no such safety net.
    ~UinputSynth() override {
        libevdev_uinput_destroy(device_);
        ::close(fd_);
    }
    UinputSynth(const UinputSynth&) = delete;
    UinputSynth& operator=(const UinputSynth&) = delete;

    void key(const KeyStroke& stroke) override {
        const std::lock_guard lock(keyMutex_);
        presser_.key(stroke);
    }

    void mouseButton(MouseButton button, bool down) override {
        emit(buttonCode(button), down ? 1 : 0);
    }

    std::uint16_t scanCodeOf(std::uint8_t virtualKey) const override {
        return tarvik::scanCodeOf(virtualKey);
    }

    bool available() const override { return true; }

  private:
    void emit(unsigned int code, int value) {
        // The engine and the close sequence may send from different threads;
        // each event goes out whole with its SYN_REPORT.
        const std::lock_guard lock(mutex_);
        libevdev_uinput_write_event(device_, EV_KEY, code, value);
        libevdev_uinput_write_event(device_, EV_SYN, SYN_REPORT, 0);
    }

    std::mutex mutex_;
    int fd_;
    libevdev_uinput* device_;
    std::unique_ptr<KeyboardLayout> layout_;
    std::mutex keyMutex_;  // the presser's record of held keys
    LayoutKeyPresser presser_;
};

}  // namespace

std::unique_ptr<InputSynth> makeUinputSynth(const std::string& devicePath, std::string& error,
                                            std::unique_ptr<KeyboardLayout> layout) {
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + devicePath + ": " + std::strerror(errno);
        return nullptr;
    }

    libevdev* prototype = libevdev_new();
    libevdev_set_name(prototype, kOwnInputDeviceName);
    libevdev_set_phys(prototype, kOwnInputDevicePhys);
    libevdev_set_id_bustype(prototype, BUS_VIRTUAL);
    libevdev_enable_event_type(prototype, EV_KEY);
    for (const KeyMapping& mapping : keyMappings()) {
        if (mapping.evdevCode != 0) {
            libevdev_enable_event_code(prototype, EV_KEY, mapping.evdevCode, nullptr);
        }
    }
    // Every key of the main block, since a layout may put a character on a
    // key that has no virtual key of its own (KEY_RO, KEY_YEN, ...); not the
    // power key, which the desktop would watch.
    for (unsigned int code = KEY_ESC; code <= KEY_COMPOSE; ++code) {
        if (code != KEY_POWER) {
            libevdev_enable_event_code(prototype, EV_KEY, code, nullptr);
        }
    }
    for (const MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
        libevdev_enable_event_code(prototype, EV_KEY, buttonCode(button), nullptr);
    }
    // Never sent, but without relative axes desktops do not take the buttons
    // for a pointer's.
    libevdev_enable_event_type(prototype, EV_REL);
    libevdev_enable_event_code(prototype, EV_REL, REL_X, nullptr);
    libevdev_enable_event_code(prototype, EV_REL, REL_Y, nullptr);

    // libevdev does not hand the physical path on to uinput, and the kernel
    // then shows none: told here, before the device is made, it is what lets
    // the keyboard capture leave the program's own keys out.
    ::ioctl(fd, UI_SET_PHYS, kOwnInputDevicePhys);
    libevdev_uinput* device = nullptr;
    const int result = libevdev_uinput_create_from_device(prototype, fd, &device);
    libevdev_free(prototype);  // the uinput device keeps its own description
    if (result != 0) {
        error =
            "cannot create a uinput device through " + devicePath + ": " + std::strerror(-result);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<UinputSynth>(fd, device, std::move(layout));
}

}  // namespace tarvik
