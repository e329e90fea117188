// The Windows backend's mapping of what the HID services report to the
// collection it lists. Neutral code: it runs on Linux and under Wine.
#include "platform/windows/hid_interface.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/text.h"

namespace tarvik {
namespace {

HidInterfaceReport report(std::u16string_view path, std::uint16_t vendor, std::uint16_t product,
                          std::optional<HidInterfaceCaps> caps) {
    HidInterfaceReport report;
    report.path = path;
    report.vendorId = vendor;
    report.productId = product;
    report.caps = caps;
    return report;
}

TEST(WindowsHidInterfaceTest, ReportedFiguresBecomeTheListedCollection) {
    struct Case {
        const char* name;
        HidInterfaceReport report;
        std::optional<HidCollectionInfo> expected;
    };
    const std::vector<Case> cases = {
        {"write collection: no input reports",
         report(u"\\\\?\\hid#vid_18f8&pid_0f99&mi_01&col02#7&1a2b&0&0001", 0x18F8, 0x0F99,
                HidInterfaceCaps{0xFF01, 1, 0, 9}),
         HidCollectionInfo{"\\\\?\\hid#vid_18f8&pid_0f99&mi_01&col02#7&1a2b&0&0001", 0, 0x18F8,
                           0x0F99, 0xFF01, 1, 0, 9}},
        {"read collection: no feature reports",
         report(u"\\\\?\\hid#vid_18f8&pid_0f99&mi_01&col02#7&1a2b&0&0001", 0x18F8, 0x0F99,
                HidInterfaceCaps{0xFF00, 1, 9, 0}),
         HidCollectionInfo{"\\\\?\\hid#vid_18f8&pid_0f99&mi_01&col02#7&1a2b&0&0001", 0, 0x18F8,
                           0x0F99, 0xFF00, 1, 9, 0}},
        {"largest lengths the caps can give",
         report(u"\\\\?\\hid#x", 0xFFFF, 0xFFFF, HidInterfaceCaps{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}),
         HidCollectionInfo{"\\\\?\\hid#x", 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        {"capabilities unreadable: still listed, so the mouse is seen",
         report(u"\\\\?\\hid#y", 0x18F8, 0x0F99, std::nullopt),
         HidCollectionInfo{"\\\\?\\hid#y", 0, 0x18F8, 0x0F99, 0, 0, 0, 0}},
        {"no path: nothing could open it",
         report(u"", 0x18F8, 0x0F99, HidInterfaceCaps{0xFF00, 1, 9, 0}), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(collectionOfInterface(c.report), c.expected) << c.name;
    }
}

TEST(WindowsHidInterfaceTest, PathsComeBackUnchangedForOpening) {
    // Non-ASCII names and a lone surrogate, which a careless conversion would
    // turn into U+FFFD: open() would then name another path.
    const std::u16string paths[] = {
        u"\\\\?\\hid#vid_18f8&pid_0f99#Maus-\u00C4\u00D6\u00DC",
        u"\\\\?\\hid#\u9F20\u6807#\U0001F5B1",
        std::u16string(u"\\\\?\\hid#") + char16_t{0xD800} + u"#end",
        std::u16string(u"\\\\?\\hid#") + char16_t{0xDC00},
    };
    for (const std::u16string& path : paths) {
        const auto info = collectionOfInterface({path, 1, 2, std::nullopt});
        ASSERT_TRUE(info);
        EXPECT_EQ(utf8ToUtf16(info->path), path);
    }
}

TEST(WindowsHidInterfaceTest, OpenErrorsMapToWhatTheUserCanDo) {
    const std::pair<std::uint32_t, HidProblemReason> cases[] = {
        {kWindowsErrorAccessDenied, HidProblemReason::PermissionDenied},
        {kWindowsErrorFileNotFound, HidProblemReason::NoSuchDevice},
        {kWindowsErrorPathNotFound, HidProblemReason::NoSuchDevice},
        {kWindowsErrorDeviceNotConnected, HidProblemReason::NoSuchDevice},
        {kWindowsErrorSharingViolation, HidProblemReason::Busy},
        {31, HidProblemReason::Other},  // ERROR_GEN_FAILURE
        {0, HidProblemReason::Other},
    };
    for (const auto& [error, reason] : cases) {
        EXPECT_EQ(hidProblemReasonOfWindowsError(error), reason) << error;
    }
}

}  // namespace
}  // namespace tarvik
