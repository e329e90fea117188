#include "ui/virtual/manual_window_host.h"

#include <algorithm>

namespace tarvik {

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
