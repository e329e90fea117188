// Report descriptors of the mouse in the two ways its interfaces can be laid
// out, and of an ordinary keyboard, as the kernel hands them over.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tarvik::fixtures {

// The ordinary mouse collection with report ID 1: five buttons, three bits of
// padding, 16-bit X and Y, an 8-bit wheel (6 bytes of data).
inline const std::vector<std::uint8_t> kNumberedPointer = {
    0x05, 0x01,              // Usage Page (Generic Desktop)
    0x09, 0x02,              // Usage (Mouse)
    0xA1, 0x01,              // Collection (Application)
    0x85, 0x01,              //   Report ID (1)
    0x09, 0x01,              //   Usage (Pointer)
    0xA1, 0x00,              //   Collection (Physical)
    0x05, 0x09,              //     Usage Page (Button)
    0x19, 0x01, 0x29, 0x05,  //     Usage Minimum (1), Usage Maximum (5)
    0x15, 0x00, 0x25, 0x01,  //     Logical Minimum (0), Logical Maximum (1)
    0x95, 0x05, 0x75, 0x01,  //     Report Count (5), Report Size (1)
    0x81, 0x02,              //     Input (Data, Variable, Absolute)
    0x95, 0x01, 0x75, 0x03,  //     Report Count (1), Report Size (3)
    0x81, 0x01,              //     Input (Constant)
    0x05, 0x01,              //     Usage Page (Generic Desktop)
    0x09, 0x30, 0x09, 0x31,  //     Usage (X), Usage (Y)
    0x16, 0x01, 0x80,        //     Logical Minimum (-32767)
    0x26, 0xFF, 0x7F,        //     Logical Maximum (32767)
    0x75, 0x10, 0x95, 0x02,  //     Report Size (16), Report Count (2)
    0x81, 0x06,              //     Input (Data, Variable, Relative)
    0x09, 0x38,              //     Usage (Wheel)
    0x15, 0x81, 0x25, 0x7F,  //     Logical Minimum (-127), Logical Maximum (127)
    0x75, 0x08, 0x95, 0x01,  //     Report Size (8), Report Count (1)
    0x81, 0x06,              //     Input (Data, Variable, Relative)
    0xC0,                    //   End Collection
    0xC0,                    // End Collection
};

// The read collection: usage page FF00, usage 1, input report 6 of 8 bytes.
inline const std::vector<std::uint8_t> kReadCollection = {
    0x06, 0x00, 0xFF,        // Usage Page (Vendor FF00)
    0x09, 0x01,              // Usage (1)
    0xA1, 0x01,              // Collection (Application)
    0x85, 0x06,              //   Report ID (6)
    0x09, 0x01,              //   Usage (1)
    0x15, 0x00,              //   Logical Minimum (0)
    0x26, 0xFF, 0x00,        //   Logical Maximum (255)
    0x75, 0x08, 0x95, 0x08,  //   Report Size (8), Report Count (8)
    0x81, 0x02,              //   Input (Data, Variable, Absolute)
    0xC0,                    // End Collection
};

// The write collection: usage page FF01, usage 1, feature report 7 of 8 bytes.
inline const std::vector<std::uint8_t> kWriteCollection = {
    0x06, 0x01, 0xFF,        // Usage Page (Vendor FF01)
    0x09, 0x01,              // Usage (1)
    0xA1, 0x01,              // Collection (Application)
    0x85, 0x07,              //   Report ID (7)
    0x09, 0x01,              //   Usage (1)
    0x75, 0x08, 0x95, 0x08,  //   Report Size (8), Report Count (8)
    0xB1, 0x02,              //   Feature (Data, Variable, Absolute)
    0xC0,                    // End Collection
};

// A boot keyboard without report IDs: 8 bytes in, 1 byte (the LEDs) out.
inline const std::vector<std::uint8_t> kUnnumberedKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,  // Generic Desktop, Keyboard, Collection
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,  // Keyboard page, modifiers E0..E7
    0x15, 0x00, 0x25, 0x01,              // Logical 0..1
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  // 8 x 1 bit, Input
    0x95, 0x01, 0x75, 0x08, 0x81, 0x01,  // 1 x 8 bits, Input (Constant)
    0x95, 0x05, 0x75, 0x01,              // 5 x 1 bit
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05,  // LED page, 1..5
    0x91, 0x02,                          // Output
    0x95, 0x01, 0x75, 0x03, 0x91, 0x01,  // 1 x 3 bits, Output (Constant)
    0x95, 0x06, 0x75, 0x08,              // 6 x 8 bits
    0x15, 0x00, 0x25, 0x65,              // Logical 0..101
    0x05, 0x07, 0x19, 0x00, 0x29, 0x65,  // Keyboard page, 0..101
    0x81, 0x00,                          // Input (Data, Array)
    0xC0,                                // End Collection
};

inline std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> bytes;
    for (const auto& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// One interface (one hidraw node) with the pointer and both vendor collections.
inline std::vector<std::uint8_t> sharedNodeMouse() {
    return concat({kNumberedPointer, kReadCollection, kWriteCollection});
}

}  // namespace tarvik::fixtures
