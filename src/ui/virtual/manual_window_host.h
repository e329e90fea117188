// A WindowHost without a window: it records what the window asks of it and
// runs the window's timers only when told to move its time on. The window's
// tests drive it, and so does the skin builder's preview, which sets the
// window into the state a picture shows.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/window_host.h"

namespace tarvik {

// A popup the host was asked to open; `open` turns false when the behaviour
// closes its window.
struct ManualPopup {
    WindowContent* content;
    PopupRequest request;
    bool open = true;
    int repaints = 0;
    const PopupWindow* window = nullptr;  // what openPopup returned
};

class ManualWindowHost : public WindowHost {
  public:
    void repaint() override { ++repaints; }
    void startDrag() override { calls.push_back("drag"); }
    void minimise() override { calls.push_back("minimise"); }
    void showWindowMenu() override { calls.push_back("window menu"); }
    bool hideToTray() override;
    void showWindow() override { calls.push_back("show"); }
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    bool askYesNo(std::string_view text) override {
        questions.emplace_back(text);
        return answer;
    }
    void closeWindow() override { calls.push_back("close"); }
    void setTitle(std::string_view) override {}
    std::pair<std::int32_t, std::int32_t> windowOrigin() const override { return origin; }
    CanvasRect screenArea() const override { return screen; }
    std::unique_ptr<PopupWindow> openPopup(WindowContent& content,
                                           const PopupRequest& request) override;
    void languageChanged(UiLanguage language) override { languages.push_back(language); }
    // The popups still open, oldest first; the open one with that title.
    std::vector<ManualPopup*> openPopups() const;
    ManualPopup* openPopupTitled(std::string_view title) const;
    std::optional<std::filesystem::path> chooseFile(const FileDialogRequest& request) override;
    TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void cancelTimer(TimerId id) override;

    // Moves the time on by `by`, running each timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    std::size_t pendingTimers() const { return timers_.size(); }

    int repaints = 0;
    std::vector<std::string> calls;  // "drag", "minimise", "tray", "show", "close"
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answer = false;  // what askYesNo returns
    std::vector<FileDialogRequest> fileRequests;
    std::optional<std::filesystem::path> chosenFile;  // what a file dialog returns
    bool trayAvailable = true;                        // what hideToTray returns
    std::chrono::milliseconds now{0};
    std::pair<std::int32_t, std::int32_t> origin{0, 0};  // the window's place
    CanvasRect screen{0, 0, 1920, 1080};                 // what screenArea returns
    std::vector<std::shared_ptr<ManualPopup>> popups;    // every popup opened
    std::vector<UiLanguage> languages;                   // languageChanged calls

  private:
    struct Timer {
        TimerId id;
        std::chrono::milliseconds due;
        std::function<void()> callback;
    };
    std::vector<Timer> timers_;
    TimerId lastId_ = 0;
};

}  // namespace tarvik
