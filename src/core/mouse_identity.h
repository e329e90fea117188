// The one place that names the mouse: its USB IDs and its two vendor
// collections. Discovery, the virtual mouse and the udev rule come from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvik {

inline constexpr std::uint16_t kMouseVendorId = 0x18F8;
inline constexpr std::uint16_t kMouseProductId = 0x0F99;

// Input reports (presses, releases, the activation report) come from here.
inline constexpr std::uint16_t kReadCollectionUsagePage = 0xFF00;
inline constexpr std::uint16_t kReadCollectionUsage = 1;
// Feature reports (report ID 7) go here.
inline constexpr std::uint16_t kWriteCollectionUsagePage = 0xFF01;
inline constexpr std::uint16_t kWriteCollectionUsage = 1;

// Report IDs and the lengths the real mouse declares (report ID included).
inline constexpr std::uint8_t kInputReportId = 6;
inline constexpr std::size_t kDefaultInputReportLength = 9;
inline constexpr std::size_t kDefaultFeatureReportLength = 9;

}  // namespace tarvik
