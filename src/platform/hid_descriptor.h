// A HID report descriptor read as the operating system reads it: its
// top-level collections, each with its usage, its report IDs and the byte
// lengths of its reports. Linux hands the descriptor over as bytes (one
// hidraw node may hold several collections); Windows gives these figures
// itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvik {

struct HidTopLevelCollection {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Every report ID that a main item of this collection uses, ascending;
    // empty when the device numbers no reports.
    std::vector<std::uint8_t> reportIds;
    // The longest report of each kind in bytes, the report ID byte included
    // when the device numbers its reports; 0 when there is none.
    std::size_t inputReportLength = 0;
    std::size_t outputReportLength = 0;
    std::size_t featureReportLength = 0;

    bool operator==(const HidTopLevelCollection&) const = default;
};

struct HidReportDescriptor {
    std::vector<HidTopLevelCollection> collections;
    // Whether any Report ID item appears: then byte 0 of every report is its ID.
    bool usesReportIds = false;
    // False when the bytes broke a rule (a truncated item, a Pop without a
    // Push, an unbalanced End Collection, report ID 0, an oversized report).
    // What could be read is still listed.
    bool wellFormed = true;
};

// The largest report a HID device may have, as the Linux HID core limits it.
inline constexpr std::size_t kMaxHidReportLength = 16384;

HidReportDescriptor parseHidReportDescriptor(std::span<const std::uint8_t> bytes);

}  // namespace tarvik
