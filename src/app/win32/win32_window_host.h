// WindowHost on a Win32 window: what the window's behaviour asks of the
// Windows front end, carried out on one HWND on the window's thread.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "app/win32/gdi_canvas.h"
#include "ui/window_host.h"

namespace tarvik {

struct TrayIconSettings {
    UINT id = 153;
    UINT callbackMessage = WM_USER + 1;
    HICON icon = nullptr;
    std::wstring tip;
};

class Win32WindowHost final : public WindowHost {
  public:
    // Timer ids from here on are the host's; the window's own timers use
    // lower ones.
    static constexpr UINT_PTR kFirstTimerId = 0x10000;

    // `fonts` paint the popups; they outlive the host.
    Win32WindowHost(HWND window, TrayIconSettings tray, const GdiFonts& fonts);
    // Removes the tray icon and stops the timers still running.
    ~Win32WindowHost() override;
    Win32WindowHost(const Win32WindowHost&) = delete;
    Win32WindowHost& operator=(const Win32WindowHost&) = delete;

    // The window procedure hands every message here first. True when it was
    // the host's (a timer of startTimer, the taskbar's restart): `result` is
    // then what the window procedure returns.
    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Takes the tray icon away, if shown (the close sequence, the unplugged
    // mouse); the window is left as it is.
    void removeTrayIcon();
    bool trayIconShown() const { return trayIconShown_; }
    // The program is ending: no message box opens any more (a start-up step
    // that would show one returns at once), so that nothing outlives the end.
    void endMessages() { messagesEnded_ = true; }

    void repaint() override;
    void startDrag() override;
    void minimise() override;
    bool hideToTray() override;
    void showWindow() override;
    void showMessage(std::string_view text) override;
    bool askYesNo(std::string_view text) override;
    void closeWindow() override;
    // The tray icon's tip is the window's title.
    void setTitle(std::string_view title) override;
    // The tip alone (the wait for the mouse), until the next title.
    void setTrayTip(std::string_view tip);
    std::pair<std::int32_t, std::int32_t> windowOrigin() const override;
    CanvasRect screenArea() const override;
    std::unique_ptr<PopupWindow> openPopup(WindowContent& content,
                                           const PopupRequest& request) override;
    void languageChanged(UiLanguage language) override;
    std::optional<std::filesystem::path> chooseFile(const FileDialogRequest& request) override;
    TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void cancelTimer(TimerId id) override;

  private:
    bool addTrayIcon();
    NOTIFYICONDATAW trayData() const;
    void updateTrayTip();

    HWND window_;
    TrayIconSettings tray_;
    const GdiFonts& fonts_;
    UINT taskbarCreated_ = 0;
    bool trayIconShown_ = false;
    bool messagesEnded_ = false;
    UINT_PTR nextTimerId_ = kFirstTimerId;
    std::map<UINT_PTR, std::function<void()>> timers_;
};

}  // namespace tarvik
