// Any bytes as a HID report descriptor: the parser must stay within its
// limits, list report IDs in order, and skip long items without a trace.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/hid_descriptor.h"

using tarvik::HidReportDescriptor;
using tarvik::kMaxHidReportLength;
using tarvik::parseHidReportDescriptor;

namespace {

void check(const HidReportDescriptor& descriptor) {
    for (const auto& collection : descriptor.collections) {
        for (std::size_t length : {collection.inputReportLength, collection.outputReportLength,
                                   collection.featureReportLength}) {
            if (length > kMaxHidReportLength) {
                std::abort();
            }
        }
        const auto& ids = collection.reportIds;
        if (!descriptor.usesReportIds && !ids.empty()) {
            std::abort();
        }
        if (std::adjacent_find(ids.begin(), ids.end(), [](auto a, auto b) { return a >= b; }) !=
                ids.end() ||
            std::find(ids.begin(), ids.end(), 0) != ids.end()) {
            std::abort();  // ascending, unique, never 0
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto descriptor = parseHidReportDescriptor({data, size});
    check(descriptor);

    // A long item in front changes nothing.
    std::vector<std::uint8_t> withLongItem = {0xFE, 0x02, 0x00, 0xA1, 0x01};
    withLongItem.insert(withLongItem.end(), data, data + size);
    const auto again = parseHidReportDescriptor(withLongItem);
    if (again.collections != descriptor.collections ||
        again.usesReportIds != descriptor.usesReportIds ||
        again.wellFormed != descriptor.wellFormed) {
        std::abort();
    }
    return 0;
}
