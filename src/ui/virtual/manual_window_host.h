// A WindowHost without a window: it records what the window asks of it and
// runs the window's timers only when told to move its time on. The window's
// tests drive it, and so does the skin builder's preview, which sets the
// window into the state a picture shows.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/window_host.h"

namespace tarvik {

class ManualWindowHost : public WindowHost {
  public:
    void repaint() override { ++repaints; }
    void startDrag() override { calls.push_back("drag"); }
    void minimise() override { calls.push_back("minimise"); }
    bool hideToTray() override;
    void showWindow() override { calls.push_back("show"); }
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    void closeWindow() override { calls.push_back("close"); }
    void setTitle(std::string_view) override {}
    std::pair<std::int32_t, std::int32_t> windowOrigin() const override { return {0, 0}; }
    std::optional<std::filesystem::path> chooseFile(const FileDialogRequest& request) override;
    TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void cancelTimer(TimerId id) override;

    // Moves the time on by `by`, running each timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    std::size_t pendingTimers() const { return timers_.size(); }

    int repaints = 0;
    std::vector<std::string> calls;  // "drag", "minimise", "tray", "show", "close"
    std::vector<std::string> messages;
    std::vector<FileDialogRequest> fileRequests;
    std::optional<std::filesystem::path> chosenFile;  // what a file dialog returns
    bool trayAvailable = true;                        // what hideToTray returns
    std::chrono::milliseconds now{0};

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
