#include "app/win32/win32_window_host.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "app/win32/popup_window.h"
#include "core/text.h"
#include "ui/skin/device_scale.h"

namespace tarvik {

namespace {

std::wstring widen(std::string_view utf8) {
    const std::u16string text = utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

// The caption of message boxes: the program file's name without extension.
std::wstring programName() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return L"";
    }
    return std::filesystem::path(path).stem().wstring();
}

}  // namespace

Win32WindowHost::Win32WindowHost(HWND window, TrayIconSettings tray, const GdiFonts& fonts)
    : window_(window),
      tray_(std::move(tray)),
      fonts_(fonts),
      taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {}

Win32WindowHost::~Win32WindowHost() {
    removeTrayIcon();
    for (const auto& timer : timers_) {
        KillTimer(window_, timer.first);
    }
}

NOTIFYICONDATAW Win32WindowHost::trayData() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window_;
    data.uID = tray_.id;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = tray_.callbackMessage;
    data.hIcon = tray_.icon;
    const std::size_t length = std::min(tray_.tip.size(), std::size(data.szTip) - 1);
    std::copy_n(tray_.tip.c_str(), length, data.szTip);
    return data;
}

bool Win32WindowHost::addTrayIcon() {
    NOTIFYICONDATAW data = trayData();
    trayIconShown_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    return trayIconShown_;
}

void Win32WindowHost::removeTrayIcon() {
    if (!trayIconShown_) {
        return;
    }
    NOTIFYICONDATAW data = trayData();
    Shell_NotifyIconW(NIM_DELETE, &data);
    trayIconShown_ = false;
}

bool Win32WindowHost::handleMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (message == WM_TIMER && wParam >= kFirstTimerId) {
        const auto found = timers_.find(wParam);
        if (found == timers_.end()) {
            return false;
        }
        // One shot: the timer is gone before its callback runs, which may
        // start or cancel timers of its own.
        KillTimer(window_, wParam);
        const std::function<void()> callback = std::move(found->second);
        timers_.erase(found);
        callback();
        result = 0;
        return true;
    }
    if (taskbarCreated_ != 0 && message == taskbarCreated_) {
        // The shell restarted and forgot the icon. Put it back; if that
        // fails, the hidden window would be out of reach, so show it.
        if (trayIconShown_ && !addTrayIcon() && !IsWindowVisible(window_)) {
            ShowWindow(window_, SW_SHOW);
            ShowWindow(window_, SW_RESTORE);
        }
        result = 0;
        return true;
    }
    return false;
}

void Win32WindowHost::repaint() {
    InvalidateRect(window_, nullptr, FALSE);
}

void Win32WindowHost::startDrag() {
    // The system's move loop, as if the caption had been pressed; it runs
    // until the button is released.
    ReleaseCapture();
    SendMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void Win32WindowHost::minimise() {
    ShowWindow(window_, SW_MINIMIZE);
}

bool Win32WindowHost::hideToTray() {
    // Without an icon there would be no way back to a hidden window.
    if (!trayIconShown_ && !addTrayIcon()) {
        return false;
    }
    ShowWindow(window_, SW_MINIMIZE);
    ShowWindow(window_, SW_HIDE);
    return true;
}

void Win32WindowHost::showWindow() {
    ShowWindow(window_, SW_SHOW);
    ShowWindow(window_, SW_RESTORE);
    SetForegroundWindow(window_);
    removeTrayIcon();
}

void Win32WindowHost::showMessage(std::string_view text) {
    if (messagesEnded_) {
        return;
    }
    const std::wstring wide = widen(text);
    MessageBoxW(window_, wide.c_str(), programName().c_str(), MB_OK);
}

bool Win32WindowHost::askYesNo(std::string_view text) {
    if (messagesEnded_) {
        return false;
    }
    const std::wstring wide = widen(text);
    return MessageBoxW(window_, wide.c_str(), programName().c_str(), MB_YESNO | MB_DEFBUTTON2) ==
           IDYES;
}

void Win32WindowHost::closeWindow() {
    DestroyWindow(window_);
}

void Win32WindowHost::updateTrayTip() {
    if (!trayIconShown_) {
        return;  // the tip goes with the icon when it is shown
    }
    NOTIFYICONDATAW data = trayData();
    data.uFlags = NIF_TIP;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void Win32WindowHost::setTitle(std::string_view title) {
    tray_.tip = widen(title);
    SetWindowTextW(window_, tray_.tip.c_str());
    updateTrayTip();
}

void Win32WindowHost::setTrayTip(std::string_view tip) {
    tray_.tip = widen(tip);
    updateTrayTip();
}

void Win32WindowHost::languageChanged(UiLanguage) {
    // The tip is the title, which the new language has set by now. The tray
    // menu takes its words from the program's language each time it opens.
    updateTrayTip();
}

CanvasRect Win32WindowHost::screenArea() const {
    RECT area{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
        area = monitor.rcWork;
    } else if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    // The window's behaviour places popups in logical pixels: the screen is
    // told in them too (device pixels / the window's scale).
    const double scale = fonts_.scale();
    const std::int32_t left = logicalCoordinate(area.left, scale);
    const std::int32_t top = logicalCoordinate(area.top, scale);
    return {left, top, logicalCoordinate(area.right - 1, scale) + 1 - left,
            logicalCoordinate(area.bottom - 1, scale) + 1 - top};
}

std::unique_ptr<PopupWindow> Win32WindowHost::openPopup(WindowContent& content,
                                                        const PopupRequest& request) {
    return Win32PopupWindow::open(window_, fonts_, content, request);
}

std::pair<std::int32_t, std::int32_t> Win32WindowHost::windowOrigin() const {
    RECT rect{};
    if (!GetWindowRect(window_, &rect)) {
        return {0, 0};
    }
    return {logicalCoordinate(rect.left, fonts_.scale()),
            logicalCoordinate(rect.top, fonts_.scale())};
}

std::optional<std::filesystem::path> Win32WindowHost::chooseFile(const FileDialogRequest& request) {
    // "Name\0pattern\0\0"
    std::wstring filter = widen(request.filterName);
    filter.push_back(L'\0');
    filter += widen(request.pattern);
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    const std::wstring folder = request.folder.wstring();
    const std::wstring extension = widen(request.defaultExtension);
    // Long paths fit: the dialog's default buffer of MAX_PATH would not.
    std::vector<wchar_t> file(32768, L'\0');

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    bool chosen = false;
    if (request.mode == FileDialogRequest::Mode::Open) {
        dialog.Flags |= OFN_FILEMUSTEXIST;
        chosen = GetOpenFileNameW(&dialog) != FALSE;
    } else {
        if (request.confirmOverwrite) {
            dialog.Flags |= OFN_OVERWRITEPROMPT;
        }
        chosen = GetSaveFileNameW(&dialog) != FALSE;
    }
    if (!chosen) {
        return std::nullopt;
    }
    return std::filesystem::path(file.data());
}

WindowHost::TimerId Win32WindowHost::startTimer(std::chrono::milliseconds delay,
                                                std::function<void()> callback) {
    const UINT_PTR id = nextTimerId_++;
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(
        delay.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    if (SetTimer(window_, id, static_cast<UINT>(milliseconds), nullptr) == 0) {
        return id;  // never fires; cancelling it is harmless
    }
    timers_.emplace(id, std::move(callback));
    return id;
}

void Win32WindowHost::cancelTimer(TimerId id) {
    const auto found = timers_.find(static_cast<UINT_PTR>(id));
    if (found == timers_.end()) {
        return;
    }
    KillTimer(window_, found->first);
    timers_.erase(found);
}

}  // namespace tarvik
