#include "app/win32/popup_window.h"

// windowsx.h needs the types of windows.h.
#include <windowsx.h>

#include <string>

#include "app/win32/gdi_region.h"
#include "core/text.h"
#include "ui/skin/device_scale.h"

namespace tarvik {

namespace {

constexpr wchar_t kPopupClass[] = L"TarvikPopupWindow";
// Posted by the handle's destructor: the window goes once the message that
// may still be running in it is done.
constexpr UINT kDestroyLaterMessage = WM_APP + 40;

std::wstring widen(std::string_view utf8) {
    const std::u16string text = utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

bool registerPopupClass(HINSTANCE instance, WNDPROC procedure) {
    static const bool registered = [instance, procedure] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.lpszClassName = kPopupClass;
        return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

std::unique_ptr<Win32PopupWindow> Win32PopupWindow::open(HWND owner, const GdiFonts& fonts,
                                                         WindowContent& content,
                                                         const PopupRequest& request) {
    std::unique_ptr<Win32PopupWindow> popup(new Win32PopupWindow(owner, fonts, content, request));
    if (!popup->window_) {
        return nullptr;
    }
    if (request.modal) {
        // The owner takes no input while the question is open; disabling it
        // also ends a press the owner had captured.
        EnableWindow(owner, FALSE);
        ShowWindow(popup->window_, SW_SHOW);
        SetForegroundWindow(popup->window_);
        SetActiveWindow(popup->window_);
        SetFocus(popup->window_);
    } else {
        ShowWindow(popup->window_, SW_SHOWNOACTIVATE);
    }
    return popup;
}

Win32PopupWindow::Win32PopupWindow(HWND owner, const GdiFonts& fonts, WindowContent& content,
                                   const PopupRequest& request)
    : owner_(owner),
      content_(&content),
      scale_(fonts.scale()),
      canvas_(deviceCoordinate(request.place.width, scale_),
              deviceCoordinate(request.place.height, scale_), fonts),
      modal_(request.modal) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registerPopupClass(instance, &Win32PopupWindow::procedure)) {
        return;
    }
    // A popup that is not modal must leave the main window active: the
    // function popups are chosen from while the main window keeps the keys.
    const DWORD extendedStyle = WS_EX_TOOLWINDOW | (modal_ ? 0 : WS_EX_NOACTIVATE);
    // The place is in logical pixels of the screen, the window in its device pixels.
    const DeviceRect place = deviceRect(request.place.x, request.place.y, request.place.width,
                                        request.place.height, scale_);
    window_ =
        CreateWindowExW(extendedStyle, kPopupClass, widen(request.title).c_str(), WS_POPUP, place.x,
                        place.y, place.width, place.height, owner, nullptr, instance, this);
    if (!window_) {
        return;
    }
    if (!request.shape.empty()) {
        UniqueRegion region = regionFromSpans(deviceRegion(request.shape, scale_));
        if (region && SetWindowRgn(window_, region.get(), FALSE)) {
            region.release();
        }
    }
}

bool Win32PopupWindow::ownsWindow() const {
    // The owner destroys its owned windows with it; a handle of a window
    // gone may even name another window by now.
    return window_ && IsWindow(window_) &&
           GetWindowLongPtrW(window_, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this);
}

Win32PopupWindow::~Win32PopupWindow() {
    content_ = nullptr;
    if (!ownsWindow()) {
        return;
    }
    // From here on the window answers nothing but its own destruction.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    if (GetCapture() == window_) {
        ReleaseCapture();
    }
    if (modal_) {
        // Enabled before the popup hides, so that the activation goes back
        // to it and not to another program's window.
        EnableWindow(owner_, TRUE);
        if (GetActiveWindow() == window_) {
            SetActiveWindow(owner_);
        }
    }
    ShowWindow(window_, SW_HIDE);
    if (!PostMessageW(window_, kDestroyLaterMessage, 0, 0)) {
        DestroyWindow(window_);
    }
}

void Win32PopupWindow::repaint() {
    if (ownsWindow()) {
        InvalidateRect(window_, nullptr, FALSE);
    }
}

LRESULT CALLBACK Win32PopupWindow::procedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32PopupWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) {
        if (message == kDestroyLaterMessage) {
            DestroyWindow(window);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->onMessage(window, message, wParam, lParam);
}

// Every call of the content comes last in its branch: the content may end
// this popup (and so free `this`) while it handles the event.
LRESULT Win32PopupWindow::onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            if (content_ && canvas_.valid()) {
                content_->paint(canvas_);
                BitBlt(dc, 0, 0, canvas_.width(), canvas_.height(), canvas_.dc(), 0, 0, SRCCOPY);
            }
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            // The paint covers the whole window.
            return TRUE;
        case WM_MOUSEACTIVATE:
            if (!modal_) {
                return MA_NOACTIVATE;
            }
            break;
        case WM_MOUSEMOVE:
            if (content_) {
                content_->pointerMoved(logicalCoordinate(GET_X_LPARAM(lParam), scale_),
                                       logicalCoordinate(GET_Y_LPARAM(lParam), scale_));
            }
            return 0;
        case WM_LBUTTONDOWN:
            pressed_ = true;
            SetCapture(window);
            if (content_) {
                content_->buttonPressed(logicalCoordinate(GET_X_LPARAM(lParam), scale_),
                                        logicalCoordinate(GET_Y_LPARAM(lParam), scale_));
            }
            return 0;
        case WM_LBUTTONUP: {
            const bool pressed = pressed_;
            pressed_ = false;
            if (GetCapture() == window) {
                ReleaseCapture();
            }
            if (pressed && content_) {
                content_->buttonReleased(logicalCoordinate(GET_X_LPARAM(lParam), scale_),
                                         logicalCoordinate(GET_Y_LPARAM(lParam), scale_));
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
            // The release will not come here.
            if (pressed_) {
                pressed_ = false;
                if (content_) {
                    content_->pointerReleaseLost();
                }
            }
            return 0;
        case WM_KEYDOWN:
            if (modal_ && content_ && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
                content_->keyPressed(wParam == VK_RETURN ? DialogKey::Enter : DialogKey::Escape);
                return 0;
            }
            break;
        case WM_CLOSE:
            // The content closes the popup, or keeps it.
            if (content_) {
                content_->closeRequested();
            }
            return 0;
        case WM_NCDESTROY:
            // Destroyed while the handle still holds it: by its owner, which
            // goes first, or by the system.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            content_ = nullptr;
            if (modal_ && IsWindow(owner_)) {
                EnableWindow(owner_, TRUE);
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tarvik
