// HID devices through the kernel's hidraw nodes: enumeration from sysfs,
// feature reports with HIDIOCSFEATURE, input reports with read(), arrival and
// removal from inotify on the device folder.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/hid_backend.h"

namespace tarvik {

// `sysfsRoot` stands for /sys/class/hidraw and `devRoot` for /dev, so that
// tests can hand it a tree of their own.
std::unique_ptr<HidBackend> makeHidrawBackend(std::filesystem::path sysfsRoot,
                                              std::filesystem::path devRoot);

// What an errno from opening or reading a device means to the user.
HidProblemReason hidProblemReasonOfErrno(int error);

}  // namespace tarvik
