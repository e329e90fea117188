// What the Windows programs show of themselves beyond the skin: the icon
// compiled into the exe, and the About item of the window's system menu with
// the About box it opens.
#pragma once

#include <windows.h>

#include "core/user_texts.h"

namespace tarvik {

// The window class of the main window. The installer finds a running program
// by it (packaging/windows reads this line) and closes it before replacing it.
constexpr wchar_t kMainWindowClass[] = L"TarvikMouseWindow";

// The resource number of the program's icon (resources/program.rc).
constexpr int kProgramIconResource = 159;
// The command of the About item; below 0xF000, where the system's own
// commands start. Windows keeps the low four bits of a system command for
// itself, so 0x11 to 0x1F mean the same item.
constexpr UINT kAboutCommand = 0x10;

// The icon compiled into the module, at the size `metric` of the system
// (SM_CXICON for the window and Alt+Tab, SM_CXSMICON for the tray and the
// caption); the system's generic program icon when the module has none.
HICON loadProgramIcon(HINSTANCE module, int metric = SM_CXICON);

// Appends a separator and the About item to the window's system menu. False
// when the window has no system menu or the menu could not be changed.
bool addAboutItem(HWND window);

// Whether the wParam of a WM_SYSCOMMAND asks for the About box.
constexpr bool isAboutCommand(WPARAM command) {
    return (command & 0xFFF0) == kAboutCommand;
}

// The About box, modal to `owner` (nullptr when it is hidden): the About
// texts with the program's icon and an OK button.
void showAboutBox(HWND owner, UiLanguage language);

}  // namespace tarvik
