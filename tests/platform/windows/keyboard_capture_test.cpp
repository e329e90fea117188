// The low-level keyboard hook with keys injected by SendInput, as a keyboard
// would send them. Needs real windows, so it runs under Wine with a display
// of its own (run-with-display.sh).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/system.h"
#include "tests/platform/captured_key_log.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;

void sendKey(WORD virtualKey, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
}

void tap(WORD virtualKey) {
    sendKey(virtualKey, true);
    sendKey(virtualKey, false);
}

// Key-downs that reached the test's own focused window.
std::vector<WPARAM> gWindowKeys;

LRESULT CALLBACK listen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        gWindowKeys.push_back(wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Handles this thread's messages for a while: the window's keys arrive here.
void pump(std::chrono::milliseconds time) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(time.count());
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

class HookKeyboardCaptureTest : public testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW type{};
        type.lpfnWndProc = listen;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"TarvikCaptureTest";
        RegisterClassW(&type);
        window_ = CreateWindowExW(0, L"TarvikCaptureTest", L"capture test",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr) << "no window: is there a display?";
        SetForegroundWindow(window_);
        SetFocus(window_);
        pump(100ms);
        gWindowKeys.clear();
        clock_ = makeSteadyClock();
        capture_ = makeSystemKeyboardCapture(*clock_);
    }
    void TearDown() override {
        capture_.reset();
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
    }

    HWND window_ = nullptr;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<KeyboardCapture> capture_;
};

TEST_F(HookKeyboardCaptureTest, deliversKeysInOrderAndConsumesThem) {
    // The window hears the keyboard before the capture starts...
    tap('Z');
    pump(200ms);
    ASSERT_EQ(gWindowKeys, std::vector<WPARAM>{'Z'});
    gWindowKeys.clear();

    EXPECT_EQ(capture_->reach(), KeyboardCapture::Reach::Desktop);
    CapturedKeyLog log;
    const auto before = clock_->now();
    ASSERT_TRUE(capture_->start(log.sink())) << capture_->problem();
    EXPECT_EQ(capture_->problem(), "");
    tap('A');
    sendKey(VK_LSHIFT, true);
    tap('B');
    sendKey(VK_LSHIFT, false);
    sendKey(VK_RMENU, true);  // WM_SYSKEYDOWN, as Alt gives
    sendKey(VK_RMENU, false);
    const auto keys = log.waitFor(8);
    const auto after = clock_->now();
    const std::vector<KeyEvent> expected = {{'A', true},      {'A', false},     {VK_LSHIFT, true},
                                            {'B', true},      {'B', false},     {VK_LSHIFT, false},
                                            {VK_RMENU, true}, {VK_RMENU, false}};
    EXPECT_EQ(CapturedKeyLog::events(keys), expected);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_GE(keys[i].when, before);
        EXPECT_LE(keys[i].when, after);
        if (i > 0) {
            EXPECT_GE(keys[i].when, keys[i - 1].when);
        }
    }
    // ...but nothing while it is captured...
    pump(200ms);
    EXPECT_TRUE(gWindowKeys.empty()) << gWindowKeys.size() << " keys reached the window";

    capture_->stop();
    // ...and again after the stop, while the capture hears nothing more.
    tap('C');
    pump(200ms);
    EXPECT_EQ(gWindowKeys, std::vector<WPARAM>{'C'});
    EXPECT_EQ(log.keys().size(), 8u);
}

TEST_F(HookKeyboardCaptureTest, passesOnTheKeysThisProgramPlaysWithoutRecordingThem) {
    const auto synth = makeSystemInputSynth();
    CapturedKeyLog log;
    ASSERT_TRUE(capture_->start(log.sink())) << capture_->problem();
    // A macro's keys, between keys of the keyboard (injected too, as an
    // on-screen keyboard's are).
    tap('A');
    synth->key({.virtualKey = 'Q', .scanCode = synth->scanCodeOf('Q')});
    synth->key({.virtualKey = 'Q', .scanCode = synth->scanCodeOf('Q'), .up = true});
    tap('B');
    EXPECT_EQ(CapturedKeyLog::events(log.waitFor(4)),
              (std::vector<KeyEvent>{{'A', true}, {'A', false}, {'B', true}, {'B', false}}));
    pump(200ms);
    EXPECT_EQ(log.keys().size(), 4u);
    // The program the macro plays for still gets them.
    EXPECT_EQ(gWindowKeys, std::vector<WPARAM>{'Q'});
    capture_->stop();
}

TEST_F(HookKeyboardCaptureTest, startsAgainAfterTheStopAndStopsHarmlesslyTwice) {
    capture_->stop();  // before any start
    for (int round = 0; round < 2; ++round) {
        CapturedKeyLog log;
        ASSERT_TRUE(capture_->start(log.sink())) << capture_->problem();
        tap(VK_F10);
        EXPECT_EQ(CapturedKeyLog::events(log.waitFor(2)),
                  (std::vector<KeyEvent>{{VK_F10, true}, {VK_F10, false}}))
            << "round " << round;
        capture_->stop();
        capture_->stop();
    }
}

TEST_F(HookKeyboardCaptureTest, oneCaptureAtATime) {
    CapturedKeyLog log;
    ASSERT_TRUE(capture_->start(log.sink())) << capture_->problem();
    EXPECT_FALSE(capture_->start(log.sink()));
    EXPECT_NE(capture_->problem().find("already"), std::string::npos) << capture_->problem();

    const auto second = makeSystemKeyboardCapture(*clock_);
    EXPECT_FALSE(second->start(log.sink()));
    EXPECT_NE(second->problem().find("another capture"), std::string::npos) << second->problem();
    second->stop();  // harmless: it never started

    tap(VK_ESCAPE);
    EXPECT_EQ(CapturedKeyLog::events(log.waitFor(2)),
              (std::vector<KeyEvent>{{VK_ESCAPE, true}, {VK_ESCAPE, false}}));
    capture_->stop();
    ASSERT_TRUE(second->start(log.sink())) << second->problem();
    second->stop();
}

}  // namespace
}  // namespace tarvik
