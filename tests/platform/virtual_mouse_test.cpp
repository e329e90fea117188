// The mouse in-process, as tests and the demo use it behind HidBackend.
#include "platform/virtual/virtual_mouse.h"

#include <gtest/gtest.h>

#include "core/device_settings.h"

namespace tarvik {
namespace {

// A reader that falls behind loses the reports beyond those a real device's
// reader has waiting (hidraw's buffer); the mouse never waits for it, and it
// gets what comes once it has caught up.
TEST(VirtualMouse, AReaderThatFallsBehindLosesTheReportsBeyondItsBuffer) {
    VirtualMouse mouse;
    HidCollectionInfo readCollection;
    for (const auto& info : mouse.enumerate()) {
        if (info.usagePage == kReadCollectionUsagePage) {
            readCollection = info;
        }
    }
    const auto reader = mouse.open(readCollection, HidAccess::Read, nullptr);
    ASSERT_TRUE(reader);
    for (int i = 0; i < 100; ++i) {
        mouse.sendInputReport({kInputReportId, static_cast<std::uint8_t>(i)});
    }
    for (std::size_t i = 0; i < kMaxWaitingInputReports; ++i) {
        const auto report = reader->readInputReport();
        ASSERT_TRUE(report);
        EXPECT_EQ((*report)[1], i);
    }
    mouse.sendInputReport({kInputReportId, 200});
    const auto next = reader->readInputReport();
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)[1], 200);
}

}  // namespace
}  // namespace tarvik
