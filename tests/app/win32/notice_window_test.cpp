// The notice window on a real window under Wine (run-with-display.sh): shown
// without taking the activation, replaced rather than stacked, and gone by
// itself.
#include "app/win32/notice_window.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

template <typename Done>
bool pumpUntil(Done done, std::chrono::milliseconds limit = 5000ms) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    while (!done() && GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return done();
}

std::wstring titleOf(HWND window) {
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    return title;
}

TEST(NoticeWindow, ShowsWithoutTakingTheFocusReplacesItsTextAndGoesByItself) {
    // The program in front, active with the keyboard.
    const HWND front =
        CreateWindowExW(0, L"STATIC", L"front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 300, 200,
                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(front, nullptr) << "no window: is there a display?";
    SetForegroundWindow(front);
    SetActiveWindow(front);
    SetFocus(front);
    pumpUntil([] { return false; }, 200ms);
    const HWND activeBefore = GetActiveWindow();
    const HWND foregroundBefore = GetForegroundWindow();

    NoticeWindow notice;
    const HWND window = notice.handle();
    ASSERT_NE(window, nullptr);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_EQ(style & (WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_NOACTIVATE),
              WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_NOACTIVATE);

    // Asked from another thread, as the engine does.
    std::thread([&] { notice.show("DPI 2 · 1600"); }).join();
    ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(window) != FALSE; }));
    EXPECT_EQ(titleOf(window), L"DPI 2 \u00B7 1600");
    EXPECT_EQ(GetActiveWindow(), activeBefore);
    EXPECT_EQ(GetForegroundWindow(), foregroundBefore);
    EXPECT_NE(GetForegroundWindow(), window);
    EXPECT_EQ(SendMessageW(window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(front),
                           MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
              MA_NOACTIVATE);

    // Near the notification area: the bottom right of the work area.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT place{};
    GetWindowRect(window, &place);
    EXPECT_GT(place.left, (work.left + work.right) / 2);
    EXPECT_GT(place.top, (work.top + work.bottom) / 2);
    EXPECT_LE(place.right, work.right);
    EXPECT_LE(place.bottom, work.bottom);

    // A second notice replaces the first in the same window, which stays
    // shown past the first one's time.
    pumpUntil([] { return false; }, 1000ms);
    notice.show("Profile 4");
    ASSERT_TRUE(pumpUntil([&] { return titleOf(window) == L"Profile 4"; }));
    pumpUntil([] { return false; }, 800ms);
    EXPECT_TRUE(IsWindowVisible(window)) << "hidden on the first notice's time";

    EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(window) == FALSE; })) << "the notice stays";
    EXPECT_EQ(GetActiveWindow(), activeBefore);
    DestroyWindow(front);
}

}  // namespace
}  // namespace tarvik
