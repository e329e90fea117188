#include "ui/virtual/manual_window_host.h"

#include <algorithm>

namespace tarvik {

namespace {

class ManualPopupWindow final : public PopupWindow {
  public:
    explicit ManualPopupWindow(std::shared_ptr<ManualPopup> popup) : popup_(std::move(popup)) {}
    ~ManualPopupWindow() override { popup_->open = false; }
    void repaint() override { ++popup_->repaints; }

  private:
    std::shared_ptr<ManualPopup> popup_;
};

}  // namespace

std::unique_ptr<PopupWindow> ManualWindowHost::openPopup(WindowContent& content,
                                                         const PopupRequest& request) {
    popups.push_back(std::make_shared<ManualPopup>(ManualPopup{&content, request}));
    auto window = std::make_unique<ManualPopupWindow>(popups.back());
    popups.back()->window = window.get();
    return window;
}

std::vector<ManualPopup*> ManualWindowHost::openPopups() const {
    std::vector<ManualPopup*> found;
    for (const auto& popup : popups) {
        if (popup->open) {
            found.push_back(popup.get());
        }
    }
    return found;
}

ManualPopup* ManualWindowHost::openPopupTitled(std::string_view title) const {
    for (const auto& popup : popups) {
        if (popup->open && popup->request.title == title) {
            return popup.get();
        }
    }
    return nullptr;
}

bool ManualWindowHost::hideToTray() {
    calls.push_back("tray");
    return trayAvailable;
}

std::optional<std::filesystem::path> ManualWindowHost::chooseFile(
    const FileDialogRequest& request) {
    fileRequests.push_back(request);
    return chosenFile;
}

WindowHost::TimerId ManualWindowHost::startTimer(std::chrono::milliseconds delay,
                                                 std::function<void()> callback) {
    timers_.push_back({++lastId_, now + delay, std::move(callback)});
    return lastId_;
}

void ManualWindowHost::cancelTimer(TimerId id) {
    std::erase_if(timers_, [id](const Timer& timer) { return timer.id == id; });
}

void ManualWindowHost::advance(std::chrono::milliseconds by) {
    const auto until = now + by;
    for (;;) {
        auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == timers_.end() || next->due > until) {
            break;
        }
        now = next->due;
        auto callback = std::move(next->callback);
        timers_.erase(next);
        callback();
    }
    now = until;
}

}  // namespace tarvik
