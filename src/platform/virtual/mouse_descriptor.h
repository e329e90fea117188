// The report descriptors of the mouse's interfaces, as a real kernel HID
// device (the virtual mouse on /dev/uhid) declares them: the pointer
// collection and the two vendor collections of mouse_identity.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik {

// Shared: one interface holds the pointer and both vendor collections, with
// numbered reports. Separate: each collection is an interface of its own, as
// on a USB mouse that gives every collection its own endpoint.
enum class MouseInterfaceLayout { Shared, Separate };

struct MouseInterfaceDescriptor {
    std::vector<std::uint8_t> bytes;
    bool carriesInput = false;    // the read collection's input reports go here
    bool carriesFeature = false;  // the write collection's feature reports arrive here
};

// The interfaces in the order the device presents them: pointer, read, write.
// Report lengths include the report ID byte, so they start at 2.
std::vector<MouseInterfaceDescriptor> mouseInterfaceDescriptors(MouseInterfaceLayout layout,
                                                                std::size_t inputReportLength,
                                                                std::size_t featureReportLength);

}  // namespace tarvik
