// The Windows settings round trip. Under Wine it changes only the build
// folder's own prefix, and puts everything back.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/system.h"

namespace tarvik {
namespace {

bool runsUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(WindowsDesktopSettings, setsTheWheelScrollLinesAndRestoresTheOriginalValue) {
    const auto settings = makeSystemDesktopSettings();
    const auto lines = settings->wheelScrollLines();
    if (!lines) {
        GTEST_SKIP() << "this system does not report its wheel scroll lines";
    }
    const int otherLines = *lines == 7 ? 2 : 7;
    EXPECT_TRUE(settings->setWheelScrollLines(otherLines));
    EXPECT_EQ(settings->wheelScrollLines(), otherLines);
    settings->restoreOriginal();
    EXPECT_EQ(settings->wheelScrollLines(), lines);
}

TEST(WindowsDesktopSettings, setsThePointerSpeedAndRestoresTheOriginalValue) {
    // Wine 8 takes the new speed from the wrong argument and stores 0.
    if (runsUnderWine()) {
        GTEST_SKIP() << "Wine does not set the pointer speed as Windows does";
    }
    const auto settings = makeSystemDesktopSettings();
    const auto speed = settings->pointerSpeed();
    if (!speed) {
        GTEST_SKIP() << "this system does not report its pointer speed";
    }
    const int otherSpeed = *speed == 14 ? 6 : 14;
    EXPECT_TRUE(settings->setPointerSpeed(otherSpeed));
    EXPECT_EQ(settings->pointerSpeed(), otherSpeed);
    settings->restoreOriginal();
    EXPECT_EQ(settings->pointerSpeed(), speed);
}

}  // namespace
}  // namespace tarvik
