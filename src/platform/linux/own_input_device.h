// The virtual keyboard this program creates through uinput, named once: the
// synthesis gives it this identity and the keyboard capture leaves a device
// of this identity out, so that keys the program plays itself (a macro during
// a recording) are never recorded.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvik {

inline constexpr char kOwnInputDeviceName[] = "TARVIK mouse host functions";
// The kernel shows it as the device's physical path; no real device has it.
inline constexpr char kOwnInputDevicePhys[] = "tarvik-mouse/host-functions";

// The device's identity as the kernel reports it (EVIOCGNAME, EVIOCGPHYS,
// EVIOCGID).
struct InputDeviceIdentity {
    std::string_view name;
    std::string_view phys;
    std::uint16_t bustype = 0;
};

bool isOwnInputDevice(const InputDeviceIdentity& device);

// An X input device carries the kernel's name of the device behind it, and
// nothing of its physical path.
bool isOwnXInputDevice(std::string_view name);

}  // namespace tarvik
