// The dialog of application bindings as a person uses it: type or pick a
// program, choose a configuration, add; select one, remove; a refusal shown.
#include "app/win32/applications_dialog.h"

#include <gtest/gtest.h>

#include "core/text.h"

namespace tarvik {
namespace {

std::string textOf(HWND control) {
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    const std::wstring_view view(text);
    return utf16ToUtf8(std::u16string(view.begin(), view.end()));
}

std::string listLine(HWND list, int row) {
    wchar_t text[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    const std::wstring_view view(text);
    return utf16ToUtf8(std::u16string(view.begin(), view.end()));
}

TEST(ApplicationsDialogTest, AddsATypedProgramAndRemovesTheSelectedOne) {
    ApplicationBindings bindings;
    std::vector<std::string> calls;
    ApplicationsOperations operations{
        .bindings = [&] { return bindings; },
        .bind =
            [&](const std::string& program, int configuration) {
                calls.push_back("bind " + program + " " + std::to_string(configuration));
                if (program.empty()) {
                    return OperationResult::failed("no name", 2);
                }
                bindings.add(program, configuration);
                return OperationResult{};
            },
        .unbind =
            [&](const std::string& program) {
                calls.push_back("unbind " + program);
                bindings.remove(program);
                return OperationResult{};
            },
        .runningPrograms =
            [] {
                return std::vector<std::string>{"explorer.exe", "game.exe"};
            },
        .focusKind = "Windows",
    };
    ApplicationsDialog dialog(nullptr, operations);
    ASSERT_NE(dialog.handle(), nullptr) << "no window: is there a display?";
    using C = ApplicationsDialog;
    EXPECT_EQ(SendMessageW(dialog.control(C::Program), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(textOf(dialog.control(C::Focus)),
              "the configuration follows the program in front (Windows)");

    SendMessageW(dialog.control(C::Add), BM_CLICK, 0, 0);
    EXPECT_EQ(textOf(dialog.control(C::Problem)), "no name");

    SetWindowTextW(dialog.control(C::Program), L"Game.exe");
    SendMessageW(dialog.control(C::Configuration), CB_SETCURSEL, 2, 0);
    SendMessageW(dialog.control(C::Add), BM_CLICK, 0, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"bind  1", "bind Game.exe 3"}));
    ASSERT_EQ(SendMessageW(dialog.control(C::List), LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(listLine(dialog.control(C::List), 0), "Game.exe  ·  Configuration 3");
    EXPECT_EQ(textOf(dialog.control(C::Problem)), "");

    EXPECT_FALSE(IsWindowEnabled(dialog.control(C::Remove)));
    SendMessageW(dialog.control(C::List), LB_SETCURSEL, 0, 0);
    SendMessageW(dialog.handle(), WM_COMMAND, MAKEWPARAM(C::List, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(dialog.control(C::List)));
    ASSERT_TRUE(IsWindowEnabled(dialog.control(C::Remove)));
    SendMessageW(dialog.control(C::Remove), BM_CLICK, 0, 0);
    EXPECT_EQ(calls.back(), "unbind Game.exe");
    EXPECT_EQ(SendMessageW(dialog.control(C::List), LB_GETCOUNT, 0, 0), 0);
}

}  // namespace
}  // namespace tarvik
