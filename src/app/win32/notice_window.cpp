#include "app/win32/notice_window.h"

#include "core/text.h"
#include "ui/macro_editor/menu_look.h"

namespace tarvik {

namespace {

constexpr const wchar_t* kClassName = L"TarvikNotice";
constexpr UINT kShowMessage = WM_APP + 1;
constexpr UINT_PTR kHideTimer = 1;
constexpr BYTE kOpacity = 235;
constexpr int kBorder = 2;
constexpr int kPaddingX = 18, kPaddingY = 10;
constexpr int kScreenMargin = 24;

COLORREF colourOf(const MenuColour& colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

// The system's message font, half as large again and bold: it follows the
// display's scale and carries the Chinese glyphs where the system has them.
HFONT makeFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        font = metrics.lfMessageFont;
    } else {
        font.lfHeight = -12;
    }
    font.lfHeight = font.lfHeight * 3 / 2;
    font.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&font);
}

}  // namespace

NoticeWindow::NoticeWindow() : font_(makeFont()) {
    static const ATOM registered = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = procedure;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        type.lpszClassName = kClassName;
        return RegisterClassW(&type);
    }();
    if (registered == 0) {
        return;
    }
    // A tool window has no taskbar button; WS_EX_NOACTIVATE keeps it from
    // being activated when shown or clicked.
    window_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW,
                              kClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (window_ != nullptr) {
        SetLayeredWindowAttributes(window_, 0, kOpacity, LWA_ALPHA);
    }
}

NoticeWindow::~NoticeWindow() {
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
}

void NoticeWindow::show(const std::string& text) {
    if (window_ == nullptr) {
        return;
    }
    const std::u16string wide = utf8ToUtf16(text);
    {
        std::lock_guard lock(mutex_);
        waiting_.assign(wide.begin(), wide.end());
    }
    PostMessageW(window_, kShowMessage, 0, 0);
}

LRESULT CALLBACK NoticeWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<NoticeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && self->window_ == window) {
        return self->onMessage(message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT NoticeWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kShowMessage:
            present();
            return 0;
        case WM_TIMER:
            if (wParam == kHideTimer) {
                KillTimer(window_, kHideTimer);
                ShowWindow(window_, SW_HIDE);
            }
            return 0;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_PAINT:
            paint();
            return 0;
        default:
            return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void NoticeWindow::present() {
    {
        std::lock_guard lock(mutex_);
        text_ = waiting_;
    }
    SetWindowTextW(window_, text_.c_str());
    RECT size{0, 0, 0, 0};
    if (HDC dc = GetDC(window_)) {
        const HGDIOBJ old = SelectObject(dc, font_);
        DrawTextW(dc, text_.c_str(), -1, &size, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(window_, dc);
    }
    const int width = size.right + 2 * (kPaddingX + kBorder);
    const int height = size.bottom + 2 * (kPaddingY + kBorder);
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(window_, HWND_TOPMOST, work.right - width - kScreenMargin,
                 work.bottom - height - kScreenMargin, width, height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(window_, nullptr, TRUE);
    // A new notice starts the time afresh.
    SetTimer(window_, kHideTimer, static_cast<UINT>(kNoticeDuration.count()), nullptr);
}

void NoticeWindow::paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window_, &paint);
    RECT client{};
    GetClientRect(window_, &client);
    HBRUSH border = CreateSolidBrush(colourOf(kMenuLook.separatorTopLeft));
    HBRUSH background = CreateSolidBrush(colourOf(kMenuLook.background));
    FillRect(dc, &client, border);
    RECT inside = client;
    InflateRect(&inside, -kBorder, -kBorder);
    FillRect(dc, &inside, background);
    DeleteObject(border);
    DeleteObject(background);
    const HGDIOBJ old = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colourOf(kMenuLook.text));
    DrawTextW(dc, text_.c_str(), -1, &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    EndPaint(window_, &paint);
}

}  // namespace tarvik
