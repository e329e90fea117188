#include "platform/windows/hid_interface.h"

#include "core/text.h"

namespace tarvik {

std::optional<HidCollectionInfo> collectionOfInterface(const HidInterfaceReport& report) {
    // Nothing could open it again.
    if (report.path.empty()) {
        return std::nullopt;
    }
    HidCollectionInfo info;
    // The conversion keeps even a lone surrogate, so that open() gets back
    // the very path the system gave.
    info.path = utf16ToUtf8(report.path);
    info.vendorId = report.vendorId;
    info.productId = report.productId;
    if (report.caps) {
        info.usagePage = report.caps->usagePage;
        info.usage = report.caps->usage;
        info.inputReportLength = report.caps->inputReportByteLength;
        info.featureReportLength = report.caps->featureReportByteLength;
    }
    return info;
}

HidProblemReason hidProblemReasonOfWindowsError(std::uint32_t error) {
    switch (error) {
        case kWindowsErrorAccessDenied:
            return HidProblemReason::PermissionDenied;
        case kWindowsErrorFileNotFound:
        case kWindowsErrorPathNotFound:
        case kWindowsErrorDeviceNotConnected:
            return HidProblemReason::NoSuchDevice;
        case kWindowsErrorSharingViolation:
            return HidProblemReason::Busy;
        default:
            return HidProblemReason::Other;
    }
}

}  // namespace tarvik
