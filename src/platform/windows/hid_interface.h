// What the Windows HID services report of one interface, as plain numbers,
// and the collection the program lists for it. Free of windows.h, so that the
// mapping is built and tested on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/hid_backend.h"

namespace tarvik {

// The fields of HIDP_CAPS the program uses.
struct HidInterfaceCaps {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Including the report ID byte; 0 when the interface has no report of that kind.
    std::uint16_t inputReportByteLength = 0;
    std::uint16_t featureReportByteLength = 0;
};

struct HidInterfaceReport {
    // The device interface path as SetupDiGetDeviceInterfaceDetailW gives it.
    std::u16string path;
    // HIDD_ATTRIBUTES.
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // Nothing when HidD_GetPreparsedData or HidP_GetCaps failed.
    std::optional<HidInterfaceCaps> caps;
};

// The collection listed for an interface, or nothing when it is left out.
// An interface whose capabilities cannot be read is still listed (with usage
// page and lengths 0), so that a mouse is seen even when one of its
// interfaces says nothing more.
std::optional<HidCollectionInfo> collectionOfInterface(const HidInterfaceReport& report);

// The GetLastError codes of a failed CreateFileW that the user can act on.
inline constexpr std::uint32_t kWindowsErrorFileNotFound = 2;
inline constexpr std::uint32_t kWindowsErrorPathNotFound = 3;
inline constexpr std::uint32_t kWindowsErrorAccessDenied = 5;
inline constexpr std::uint32_t kWindowsErrorSharingViolation = 32;
inline constexpr std::uint32_t kWindowsErrorDeviceNotConnected = 1167;

HidProblemReason hidProblemReasonOfWindowsError(std::uint32_t error);

}  // namespace tarvik
