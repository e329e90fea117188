// Notices on Windows: a small layered, topmost window of the program's own at
// the bottom right of the work area, beside the notification area, in the
// program's menu colours. It never takes the activation: the program in
// front keeps the keyboard. A new notice replaces the text of the one shown,
// and the window hides itself after kNoticeDuration.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>

#include "platform/notifier.h"

namespace tarvik {

class NoticeWindow final : public Notifier {
  public:
    // Made on the thread whose messages it lives by (the window's).
    NoticeWindow();
    ~NoticeWindow() override;
    NoticeWindow(const NoticeWindow&) = delete;
    NoticeWindow& operator=(const NoticeWindow&) = delete;

    // From any thread: the text is posted to the window's thread.
    void show(const std::string& text) override;

    HWND handle() const { return window_; }

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void present();
    void paint();

    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    std::mutex mutex_;
    std::wstring waiting_;  // the newest text not yet shown
    std::wstring text_;
};

}  // namespace tarvik
