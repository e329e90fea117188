// The virtual mouse as a real kernel HID device through /dev/uhid: the
// kernel makes hidraw nodes of it, found by the ordinary hidraw backend.
#pragma once

#include <cstddef>

#include "platform/virtual/mouse_descriptor.h"

namespace tarvik {

struct UhidMouseOptions {
    MouseInterfaceLayout layout = MouseInterfaceLayout::Shared;
    std::size_t inputLength = 0;
    std::size_t featureLength = 0;
};

// Runs until quit, the end of standard input, SIGINT or SIGTERM; the exit
// status of the program.
int runUhidMouse(const UhidMouseOptions& options);

}  // namespace tarvik
