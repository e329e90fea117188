#include "app/win32/window_scale.h"

#include "ui/skin/device_scale.h"

namespace tarvik {

double windowScale(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Looked up, not linked: older systems have no such function.
    static const auto getDpiForWindow =
        reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr && window != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi > 0) {
            return deviceScaleOfDpi(static_cast<std::int32_t>(dpi));
        }
    }
    int dpi = kLogicalDpi;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
    return deviceScaleOfDpi(dpi);
}

}  // namespace tarvik
