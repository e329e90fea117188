// The icon compiled into the program and the About item of the system menu,
// on real windows under Wine (run-with-display.sh).
#include "app/win32/program_identity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cwctype>
#include <string>
#include <thread>

namespace tarvik {
namespace {

const wchar_t* plainWindowClass() {
    static const ATOM atom = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"TarvikIdentityTest";
        return RegisterClassW(&type);
    }();
    return atom != 0 ? L"TarvikIdentityTest" : nullptr;
}

// A frameless window like the program's: a popup with a system menu.
class SystemMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(plainWindowClass(), nullptr);
        window_ = CreateWindowExW(WS_EX_APPWINDOW, plainWindowClass(), L"TARVIK GAMING MOUSE",
                                  WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 40, 30, 200,
                                  100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr) << "no window: is there a display?";
    }
    void TearDown() override {
        if (window_) {
            DestroyWindow(window_);
        }
    }
    HWND window_ = nullptr;
};

std::wstring itemText(HMENU menu, int position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
    return text;
}

TEST_F(SystemMenuTest, TheAboutItemFollowsASeparatorAtTheEndOfTheSystemMenu) {
    ASSERT_TRUE(addAboutItem(window_));
    HMENU menu = GetSystemMenu(window_, FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);

    EXPECT_EQ(GetMenuItemID(menu, count - 1), kAboutCommand);
    EXPECT_EQ(itemText(menu, count - 1), L"&About KEL_GMouse...");
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR,
              static_cast<UINT>(MF_SEPARATOR));
    // The system's own items keep their commands; none means About.
    for (int i = 0; i < count - 2; ++i) {
        const UINT id = GetMenuItemID(menu, i);
        if (id != 0 && id != static_cast<UINT>(-1)) {
            EXPECT_FALSE(isAboutCommand(id)) << "item " << i << " has command " << id;
        }
    }
}

TEST(AboutCommandTest, TheLowFourBitsOfTheCommandAreIgnored) {
    for (const WPARAM about : {0x10, 0x11, 0x1A, 0x1F}) {
        EXPECT_TRUE(isAboutCommand(about)) << about;
    }
    for (const WPARAM other : {0x0, 0xF, 0x20, 0x110, SC_MINIMIZE, SC_CLOSE, SC_KEYMENU}) {
        EXPECT_FALSE(isAboutCommand(other)) << other;
    }
}

TEST_F(SystemMenuTest, TheAboutBoxShowsTheAboutTextsUntilOk) {
    std::atomic<bool> seen{false};
    std::wstring title;
    HWND owner = nullptr;
    // The box is modal: another thread finds it and presses OK.
    std::thread answer([&] {
        for (int i = 0; i < 200 && !seen; ++i) {
            if (HWND box = FindWindowW(L"#32770", L"About KEL_GMouse")) {
                wchar_t text[64] = {};
                GetWindowTextW(box, text, 64);
                title = text;
                owner = GetWindow(box, GW_OWNER);
                seen = true;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(25);
        }
    });
    showAboutBox(window_, UiLanguage::Chinese);
    answer.join();
    ASSERT_TRUE(seen) << "no About box";
    EXPECT_EQ(title, L"About KEL_GMouse");
    EXPECT_EQ(owner, window_);
}

TEST(ProgramIconTest, TheIconIsTheModulesOwnAtTheAskedSize) {
    // This test program carries the icon resource, as tarvik-mouse.exe does.
    HICON generic = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    for (const int metric : {SM_CXICON, SM_CXSMICON}) {
        HICON icon = loadProgramIcon(GetModuleHandleW(nullptr), metric);
        ASSERT_NE(icon, nullptr);
        EXPECT_NE(icon, generic);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(metric));
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    // A module without it gives the system's generic icon.
    EXPECT_EQ(loadProgramIcon(GetModuleHandleW(L"kernel32.dll")), generic);
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// The application manifest (compiled into this test as into the programs):
// Windows takes the process as DPI aware, so it enlarges none of its windows,
// and hands it Common Controls 6.
TEST(ApplicationManifest, MakesTheProgramDpiAwareWithCommonControlsSix) {
    EXPECT_TRUE(IsProcessDPIAware());
    using GetContextFunction = HANDLE(WINAPI*)();
    using AwarenessFunction = int(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto getContext = reinterpret_cast<GetContextFunction>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    const auto awarenessOf = reinterpret_cast<AwarenessFunction>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (getContext && awarenessOf) {
        EXPECT_EQ(awarenessOf(getContext()), 2) << "not per-monitor DPI aware";
    }
    // Common Controls 6 comes from the side-by-side store, not system32
    // (DllGetVersion cannot tell: Wine's says 5 for both).
    HMODULE comctl32 = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(comctl32, nullptr);
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(comctl32, path, MAX_PATH), 0u);
    std::wstring lower(path);
    for (wchar_t& c : lower) {
        c = static_cast<wchar_t>(towlower(c));
    }
    EXPECT_NE(lower.find(L"common-controls_6595b64144ccf1df_6."), std::wstring::npos)
        << "comctl32 from " << std::string(lower.begin(), lower.end());
}

}  // namespace
}  // namespace tarvik
