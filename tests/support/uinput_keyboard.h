// Real kernel input devices for the tests of the real-kernel stage: a
// keyboard of the test's own made through uinput, and a reader of the key
// events of any input device, found by its name. Linux only; needs a
// writable /dev/uinput and readable /dev/input.
#pragma once

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace tarvik {

// A keyboard made through uinput: the letters and the left Shift.
class UinputKeyboard {
  public:
    UinputKeyboard() {
        libevdev* prototype = libevdev_new();
        libevdev_set_name(prototype, "tarvik test keyboard");
        libevdev_enable_event_type(prototype, EV_KEY);
        for (int code = KEY_Q; code <= KEY_M; ++code) {
            libevdev_enable_event_code(prototype, EV_KEY, code, nullptr);
        }
        libevdev_enable_event_code(prototype, EV_KEY, KEY_LEFTSHIFT, nullptr);
        created_ = libevdev_uinput_create_from_device(prototype, LIBEVDEV_UINPUT_OPEN_MANAGED,
                                                      &device_) == 0;
        libevdev_free(prototype);
    }
    ~UinputKeyboard() {
        if (created_) {
            libevdev_uinput_destroy(device_);
        }
    }
    UinputKeyboard(const UinputKeyboard&) = delete;
    UinputKeyboard& operator=(const UinputKeyboard&) = delete;

    bool created() const { return created_; }
    std::string node() const { return libevdev_uinput_get_devnode(device_); }
    void key(int code, bool down) {
        libevdev_uinput_write_event(device_, EV_KEY, code, down ? 1 : 0);
        libevdev_uinput_write_event(device_, EV_SYN, SYN_REPORT, 0);
    }
    void tap(int code) {
        key(code, true);
        key(code, false);
    }

  private:
    libevdev_uinput* device_ = nullptr;
    bool created_ = false;
};

// The event node of the first input device called `name`, or "".
inline std::string inputNodeNamed(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/class/input", error)) {
        const std::string device = entry.path().filename().string();
        if (device.rfind("event", 0) != 0) {
            continue;
        }
        std::string found;
        std::getline(std::ifstream(entry.path() / "device" / "name"), found);
        if (found == name) {
            return "/dev/input/" + device;
        }
    }
    return {};
}

// The key events (code, value) a device has sent since the last call;
// never blocks.
inline std::vector<std::pair<int, int>> keysReadFrom(int fd) {
    std::vector<std::pair<int, int>> keys;
    input_event event{};
    while (::read(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event)) {
        if (event.type == EV_KEY) {
            keys.emplace_back(event.code, event.value);
        }
    }
    return keys;
}

// Whether another program holds the device's grab: taking it fails with
// EBUSY then (and is given back at once when it succeeds).
inline bool grabbedByAnother(int fd) {
    if (::ioctl(fd, EVIOCGRAB, 1) != 0) {
        return true;
    }
    ::ioctl(fd, EVIOCGRAB, 0);
    return false;
}

}  // namespace tarvik
