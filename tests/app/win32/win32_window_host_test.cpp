// The window host on a real window: runs under Wine with a display of its
// own (run-with-display.sh).
#include "app/win32/win32_window_host.h"

#include <shellapi.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/win32/popup_window.h"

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
        host_ = std::make_unique<Win32WindowHost>(window_, tray, fonts_);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host_.get()));
    }
    void TearDown() override {
        if (window_ != nullptr && IsWindow(window_)) {
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            host_.reset();
            DestroyWindow(window_);
        }
    }

    GdiFonts fonts_;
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

// What a popup's window passes to its content, in order; paints are counted.
class RecordingContent final : public WindowContent {
  public:
    std::vector<std::string> events;
    int paints = 0;
    std::function<void()> onRelease;

    void paint(Canvas&) override { ++paints; }
    void pointerMoved(std::int32_t x, std::int32_t y) override { add("move", x, y); }
    void buttonPressed(std::int32_t x, std::int32_t y) override { add("press", x, y); }
    void buttonReleased(std::int32_t x, std::int32_t y) override {
        add("release", x, y);
        if (onRelease) {
            onRelease();
        }
    }
    void pointerReleaseLost() override { events.emplace_back("lost"); }
    void keyPressed(DialogKey key) override {
        events.emplace_back(key == DialogKey::Enter ? "enter" : "escape");
    }
    void closeRequested() override { events.emplace_back("close"); }

  private:
    void add(const char* what, std::int32_t x, std::int32_t y) {
        events.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
    }
};

HWND popupHandle(const std::unique_ptr<PopupWindow>& popup) {
    return popup ? static_cast<Win32PopupWindow&>(*popup).handle() : nullptr;
}

PopupRequest popupRequest(bool modal) {
    PopupRequest request;
    request.place = {300, 200, 120, 80};
    request.shape = SpanRegion::rectangle({0, 0, 60, 40});
    request.title = "MainMenuDlg";
    request.modal = modal;
    return request;
}

TEST_F(WindowHostTest, APopupIsAnOwnedWindowAtItsPlaceCutToItsShapeThatLeavesTheOwnerActive) {
    SetActiveWindow(window_);
    RecordingContent content;
    const std::unique_ptr<PopupWindow> popup = host_->openPopup(content, popupRequest(false));
    const HWND handle = popupHandle(popup);
    ASSERT_NE(handle, nullptr);

    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_EQ(GetWindow(handle, GW_OWNER), window_);
    RECT place{};
    GetWindowRect(handle, &place);
    EXPECT_EQ((std::vector<LONG>{place.left, place.top, place.right, place.bottom}),
              (std::vector<LONG>{300, 200, 420, 280}));
    RECT shape{};
    EXPECT_EQ(GetWindowRgnBox(handle, &shape), SIMPLEREGION);
    EXPECT_EQ((std::vector<LONG>{shape.left, shape.top, shape.right, shape.bottom}),
              (std::vector<LONG>{0, 0, 60, 40}));
    wchar_t title[32] = {};
    GetWindowTextW(handle, title, 32);
    EXPECT_EQ(std::wstring(title), L"MainMenuDlg");

    // Not modal: the owner keeps its input and the activation, even on a click.
    EXPECT_TRUE(IsWindowEnabled(window_));
    EXPECT_NE(GetActiveWindow(), handle);
    EXPECT_EQ(SendMessageW(handle, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(window_),
                           MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
              MA_NOACTIVATE);

    // A popup without a shape is its whole rectangle; it is painted once shown.
    PopupRequest whole = popupRequest(false);
    whole.shape = SpanRegion();
    const std::unique_ptr<PopupWindow> plain = host_->openPopup(content, whole);
    ASSERT_NE(popupHandle(plain), nullptr);
    EXPECT_EQ(GetWindowRgnBox(popupHandle(plain), &shape), ERROR);
    pumpUntil([&] { return content.paints >= 2; });
    EXPECT_GE(content.paints, 2);

    const CanvasRect area = host_->screenArea();
    EXPECT_EQ(area,
              (CanvasRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
}

TEST_F(WindowHostTest, APopupPassesThePointerInItsOwnCoordinatesAndTheCloseRequest) {
    RecordingContent content;
    const std::unique_ptr<PopupWindow> popup = host_->openPopup(content, popupRequest(false));
    const HWND handle = popupHandle(popup);
    ASSERT_NE(handle, nullptr);

    SendMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 8));
    EXPECT_EQ(GetCapture(), handle);
    SendMessageW(handle, WM_LBUTTONUP, 0, MAKELPARAM(9, 10));
    EXPECT_EQ(GetCapture(), nullptr);
    // A release without a press in the popup is not a click.
    SendMessageW(handle, WM_LBUTTONUP, 0, MAKELPARAM(9, 10));
    // The capture taken away while pressed: the release will not come.
    SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 2));
    SetCapture(window_);
    ReleaseCapture();
    // Keys are the modal popup's only.
    SendMessageW(handle, WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(handle));  // the content decides

    EXPECT_EQ(content.events, (std::vector<std::string>{"move 5,6", "press 7,8", "release 9,10",
                                                        "press 1,2", "lost", "close"}));
}

TEST_F(WindowHostTest, APopupEndedInItsOwnEventCallsNothingMoreAndGoesAfterwards) {
    RecordingContent content;
    std::unique_ptr<PopupWindow> popup = host_->openPopup(content, popupRequest(false));
    const HWND handle = popupHandle(popup);
    ASSERT_NE(handle, nullptr);
    content.onRelease = [&] { popup.reset(); };

    SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
    SendMessageW(handle, WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
    EXPECT_EQ(popup, nullptr);
    EXPECT_FALSE(IsWindowVisible(handle));
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    SendMessageW(handle, WM_CLOSE, 0, 0);
    pumpUntil([&] { return !IsWindow(handle); });
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(content.events, (std::vector<std::string>{"press 3,4", "release 3,4"}));
}

TEST_F(WindowHostTest, AModalPopupDisablesItsOwnerWhileItLastsAndTakesEnterAndEscape) {
    SetActiveWindow(window_);
    RecordingContent content;
    std::unique_ptr<PopupWindow> popup = host_->openPopup(content, popupRequest(true));
    const HWND handle = popupHandle(popup);
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(IsWindowEnabled(window_));
    EXPECT_EQ(GetActiveWindow(), handle);

    SendMessageW(handle, WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(handle, WM_KEYDOWN, 'A', 0);
    SendMessageW(handle, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(content.events, (std::vector<std::string>{"enter", "escape"}));

    popup.reset();
    EXPECT_TRUE(IsWindowEnabled(window_));
    EXPECT_FALSE(IsWindowVisible(handle));
}

TEST_F(WindowHostTest, APopupGoesWithItsOwnerAndItsHandleThenDoesNothing) {
    for (const bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "modal" : "not modal");
        const HWND owner =
            CreateWindowExW(0, windowClass(), L"", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
        Win32WindowHost host(owner, TrayIconSettings{}, fonts_);
        SetWindowLongPtrW(owner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&host));
        RecordingContent content;
        std::unique_ptr<PopupWindow> popup = host.openPopup(content, popupRequest(modal));
        const HWND handle = popupHandle(popup);
        ASSERT_NE(handle, nullptr);

        host.closeWindow();
        EXPECT_FALSE(IsWindow(handle));
        EXPECT_EQ(popupHandle(popup), nullptr);
        popup->repaint();
        // Another window may take the old handle's number now; it is not touched.
        popup.reset();
        EXPECT_TRUE(content.events.empty());
    }
}

}  // namespace
}  // namespace tarvik
