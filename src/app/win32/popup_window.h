// A popup's window on Windows: a function popup or the warning, shown
// beside the main window, owned by it (so it stays above it and goes with
// it), cut to its shape and painted from its content.
#pragma once

#include <windows.h>

#include <memory>

#include "app/win32/gdi_canvas.h"
#include "ui/window_host.h"

namespace tarvik {

class Win32PopupWindow final : public PopupWindow {
  public:
    // Opens the window for `content` at `request.place`, owned by `owner`;
    // nullptr when no window can be made. A modal popup disables the owner
    // while it exists and takes the activation and the keyboard; one that is
    // not modal never takes the activation from the owner.
    static std::unique_ptr<Win32PopupWindow> open(HWND owner, const GdiFonts& fonts,
                                                  WindowContent& content,
                                                  const PopupRequest& request);

    // The content is not called again from here on, even when this runs
    // inside one of its events. The window is hidden at once and destroyed
    // once the current message is done with; the owner is enabled again.
    ~Win32PopupWindow() override;
    Win32PopupWindow(const Win32PopupWindow&) = delete;
    Win32PopupWindow& operator=(const Win32PopupWindow&) = delete;

    void repaint() override;

    // The window, or nullptr once it is gone (its owner destroyed it).
    HWND handle() const { return window_; }

  private:
    Win32PopupWindow(HWND owner, const GdiFonts& fonts, WindowContent& content,
                     const PopupRequest& request);

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool ownsWindow() const;

    HWND owner_;
    HWND window_ = nullptr;
    WindowContent* content_;
    double scale_;  // device pixels per logical pixel, as the popup was opened
    GdiCanvas canvas_;
    bool modal_;
    bool pressed_ = false;
};

}  // namespace tarvik
