#include "platform/linux/own_input_device.h"

#include <linux/input.h>

namespace tarvik {

bool isOwnInputDevice(const InputDeviceIdentity& device) {
    // The name alone could be copied by anyone; the three together are ours.
    return device.bustype == BUS_VIRTUAL && device.name == kOwnInputDeviceName &&
           device.phys == kOwnInputDevicePhys;
}

bool isOwnXInputDevice(std::string_view name) {
    return name == kOwnInputDeviceName;
}

}  // namespace tarvik
