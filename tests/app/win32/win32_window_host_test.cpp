// The window host on a real window: runs under Wine with a display of its
// own (run-with-display.sh).
#include "app/win32/win32_window_host.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

LRESULT CALLBACK forwardToHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* host = reinterpret_cast<Win32WindowHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    LRESULT result = 0;
    if (host != nullptr && host->handleMessage(message, wParam, lParam, result)) {
        return result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* windowClass() {
    static const ATOM atom = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = forwardToHost;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"TarvikHostTest";
        return RegisterClassW(&type);
    }();
    return atom != 0 ? L"TarvikHostTest" : nullptr;
}

// Handles the messages of this thread until `done` or two seconds have passed.
template <typename Done>
void pumpUntil(Done done, std::chrono::milliseconds limit = 2000ms) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    while (!done() && GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

bool trayIconPresent(HWND window, UINT id) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = id;
    data.uFlags = NIF_TIP;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

class WindowHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(windowClass(), nullptr);
        window_ = CreateWindowExW(0, windowClass(), L"", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr) << "no window: is there a display?";
        TrayIconSettings tray;
        tray.icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
        tray.tip = L"TARVIK GAMING MOUSE";
        host_ = std::make_unique<Win32WindowHost>(window_, tray);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host_.get()));
    }
    void TearDown() override {
        if (window_ != nullptr && IsWindow(window_)) {
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            host_.reset();
            DestroyWindow(window_);
        }
    }

    HWND window_ = nullptr;
    std::unique_ptr<Win32WindowHost> host_;
};

TEST_F(WindowHostTest, TitleAndOriginAreTheWindows) {
    host_->setTitle("TARVIK宏编程电竞鼠标");
    wchar_t title[64] = {};
    GetWindowTextW(window_, title, 64);
    EXPECT_EQ(std::wstring(title), L"TARVIK\u5B8F\u7F16\u7A0B\u7535\u7ADE\u9F20\u6807");

    EXPECT_EQ(host_->windowOrigin(), std::make_pair(40, 30));
    SetWindowPos(window_, nullptr, 70, 55, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(host_->windowOrigin(), std::make_pair(70, 55));
}

TEST_F(WindowHostTest, TimersFireOnceInTheirOrderAndCancelledOnesNever) {
    std::vector<std::string> fired;
    host_->startTimer(60ms, [&] { fired.push_back("late"); });
    host_->startTimer(10ms, [&] {
        fired.push_back("early");
        // A callback may start the next timer.
        host_->startTimer(10ms, [&] { fired.push_back("chained"); });
    });
    const auto cancelled = host_->startTimer(30ms, [&] { fired.push_back("cancelled"); });
    host_->cancelTimer(cancelled);
    host_->cancelTimer(cancelled);  // twice is harmless

    pumpUntil([&] { return fired.size() >= 3; });
    pumpUntil([] { return false; }, 150ms);  // nothing fires twice
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "chained", "late"}));
}

TEST_F(WindowHostTest, RepaintInvalidatesTheWholeWindowAndMinimiseIconises) {
    ValidateRect(window_, nullptr);
    host_->repaint();
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(window_, &update, FALSE));
    EXPECT_EQ(update.right - update.left, 200);
    EXPECT_EQ(update.bottom - update.top, 100);

    host_->minimise();
    EXPECT_TRUE(IsIconic(window_));
}

TEST_F(WindowHostTest, HidingToTheTrayShowsTheIconUntilTheWindowComesBack) {
    ASSERT_TRUE(host_->hideToTray());
    EXPECT_FALSE(IsWindowVisible(window_));
    EXPECT_TRUE(trayIconPresent(window_, 153));

    host_->showWindow();
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_FALSE(IsIconic(window_));
    EXPECT_FALSE(host_->trayIconShown());
    EXPECT_FALSE(trayIconPresent(window_, 153));
}

TEST_F(WindowHostTest, TheIconComesBackWhenTheTaskbarIsCreatedAgain) {
    ASSERT_TRUE(host_->hideToTray());
    // The shell restarts and has forgotten every icon.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window_;
    data.uID = 153;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    SendMessageW(window_, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(trayIconPresent(window_, 153));
    EXPECT_FALSE(IsWindowVisible(window_));
}

TEST_F(WindowHostTest, WithoutATrayIconTheWindowIsNotHidden) {
    // Someone else holds the icon's place, so adding it fails.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window_;
    data.uID = 153;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_FALSE(host_->hideToTray());
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_FALSE(host_->trayIconShown());
    Shell_NotifyIconW(NIM_DELETE, &data);
}

TEST_F(WindowHostTest, ClosingDestroysTheWindow) {
    host_->closeWindow();
    EXPECT_FALSE(IsWindow(window_));
}

}  // namespace
}  // namespace tarvik
