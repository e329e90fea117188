#include "app/win32/program_identity.h"

#include <string>

#include "core/text.h"

namespace tarvik {

namespace {

std::wstring widen(std::string_view utf8) {
    const std::u16string text = utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

}  // namespace

HICON loadProgramIcon(HINSTANCE module, int metric) {
    const int size = GetSystemMetrics(metric);
    // Shared: the system keeps the icon for as long as the module is loaded.
    if (auto* icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kProgramIconResource),
                                                   IMAGE_ICON, size, size, LR_SHARED))) {
        return icon;
    }
    return LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
}

bool addAboutItem(HWND window) {
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu) {
        return false;
    }
    return AppendMenuW(menu, MF_SEPARATOR, 0, nullptr) &&
           AppendMenuW(menu, MF_STRING, kAboutCommand,
                       widen(userText(UserText::SystemMenuAbout, UiLanguage::English)).c_str());
}

void showAboutBox(HWND owner, UiLanguage language) {
    const std::wstring title = widen(userText(UserText::AboutTitle, language));
    const std::wstring text = widen(userText(UserText::AboutText, language));
    MSGBOXPARAMSW box{};
    box.cbSize = sizeof box;
    box.hwndOwner = owner && IsWindowVisible(owner) ? owner : nullptr;
    box.hInstance = GetModuleHandleW(nullptr);
    box.lpszText = text.c_str();
    box.lpszCaption = title.c_str();
    box.dwStyle = MB_OK | MB_USERICON;
    box.lpszIcon = MAKEINTRESOURCEW(kProgramIconResource);
    MessageBoxIndirectW(&box);
}

}  // namespace tarvik
