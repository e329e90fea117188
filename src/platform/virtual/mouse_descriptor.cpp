#include "platform/virtual/mouse_descriptor.h"

#include <initializer_list>

#include "core/feature_reports.h"
#include "core/mouse_identity.h"

namespace tarvik {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kPointerReportId = 1;

void append(Bytes& bytes, std::initializer_list<std::uint8_t> items) {
    bytes.insert(bytes.end(), items);
}

// A two-byte item: the tag with size 2, then the value low byte first.
void appendShort(Bytes& bytes, std::uint8_t tag, std::uint16_t value) {
    append(bytes, {static_cast<std::uint8_t>(tag | 2), static_cast<std::uint8_t>(value & 0xFF),
                   static_cast<std::uint8_t>(value >> 8)});
}

// Five buttons, X and Y, a wheel: what an ordinary mouse reports.
Bytes pointerCollection() {
    return {
        0x05, 0x01,              // Usage Page (Generic Desktop)
        0x09, 0x02,              // Usage (Mouse)
        0xA1, 0x01,              // Collection (Application)
        0x85, kPointerReportId,  //   Report ID
        0x09, 0x01,              //   Usage (Pointer)
        0xA1, 0x00,              //   Collection (Physical)
        0x05, 0x09,              //     Usage Page (Button)
        0x19, 0x01,
        0x29, 0x05,  //     Usage Minimum (1), Usage Maximum (5)
        0x15, 0x00,
        0x25, 0x01,  //     Logical Minimum (0), Logical Maximum (1)
        0x95, 0x05,
        0x75, 0x01,  //     Report Count (5), Report Size (1)
        0x81, 0x02,  //     Input (Data, Variable, Absolute)
        0x95, 0x01,
        0x75, 0x03,  //     Report Count (1), Report Size (3)
        0x81, 0x01,  //     Input (Constant)
        0x05, 0x01,  //     Usage Page (Generic Desktop)
        0x09, 0x30,
        0x09, 0x31,  //     Usage (X), Usage (Y)
        0x16, 0x01,
        0x80,  //     Logical Minimum (-32767)
        0x26, 0xFF,
        0x7F,  //     Logical Maximum (32767)
        0x75, 0x10,
        0x95, 0x02,  //     Report Size (16), Report Count (2)
        0x81, 0x06,  //     Input (Data, Variable, Relative)
        0x09, 0x38,  //     Usage (Wheel)
        0x15, 0x81,
        0x25, 0x7F,  //     Logical Minimum (-127), Logical Maximum (127)
        0x75, 0x08,
        0x95, 0x01,  //     Report Size (8), Report Count (1)
        0x81, 0x06,  //     Input (Data, Variable, Relative)
        0xC0,        //   End Collection
        0xC0,        // End Collection
    };
}

// A vendor collection of one numbered report of `length` bytes (ID included),
// an input report (main item 0x81) or a feature report (0xB1).
Bytes vendorCollection(std::uint16_t usagePage, std::uint16_t usage, std::uint8_t reportId,
                       std::size_t length, std::uint8_t mainItem) {
    Bytes bytes;
    appendShort(bytes, 0x04, usagePage);                               // Usage Page
    appendShort(bytes, 0x08, usage);                                   // Usage
    append(bytes, {0xA1, 0x01});                                       // Collection (Application)
    append(bytes, {0x85, reportId});                                   //   Report ID
    append(bytes, {0x09, 0x01});                                       //   Usage (1)
    append(bytes, {0x15, 0x00, 0x26, 0xFF, 0x00});                     //   Logical 0..255
    append(bytes, {0x75, 0x08});                                       //   Report Size (8)
    appendShort(bytes, 0x94, static_cast<std::uint16_t>(length - 1));  // Report Count
    append(bytes, {mainItem, 0x02});  //   (Data, Variable, Absolute)
    append(bytes, {0xC0});            // End Collection
    return bytes;
}

}  // namespace

std::vector<MouseInterfaceDescriptor> mouseInterfaceDescriptors(MouseInterfaceLayout layout,
                                                                std::size_t inputReportLength,
                                                                std::size_t featureReportLength) {
    const Bytes pointer = pointerCollection();
    const Bytes read = vendorCollection(kReadCollectionUsagePage, kReadCollectionUsage,
                                        kInputReportId, inputReportLength, 0x81);
    const Bytes write = vendorCollection(kWriteCollectionUsagePage, kWriteCollectionUsage,
                                         kFeatureReportId, featureReportLength, 0xB1);
    if (layout == MouseInterfaceLayout::Separate) {
        return {{pointer, false, false}, {read, true, false}, {write, false, true}};
    }
    Bytes shared = pointer;
    shared.insert(shared.end(), read.begin(), read.end());
    shared.insert(shared.end(), write.begin(), write.end());
    return {{shared, true, true}};
}

}  // namespace tarvik
