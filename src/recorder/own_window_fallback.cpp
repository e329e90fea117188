#include "recorder/own_window_fallback.h"

#include <utility>

namespace tarvik {

OwnWindowFallbackCapture::OwnWindowFallbackCapture(KeyboardCapture& desktop, const Clock& clock,
                                                   std::function<void(bool)> ownWindowChanged)
    : desktop_(desktop), clock_(clock), ownWindowChanged_(std::move(ownWindowChanged)) {}

OwnWindowFallbackCapture::~OwnWindowFallbackCapture() {
    stop();
}

bool OwnWindowFallbackCapture::start(std::function<void(const CapturedKey&)> deliver) {
    if (mode_ != Mode::Stopped) {
        return false;
    }
    if (desktop_.start(deliver)) {
        problem_.clear();
        mode_ = Mode::Desktop;
        return true;
    }
    problem_ = desktop_.problem();
    deliver_ = std::move(deliver);
    mode_ = Mode::OwnWindow;
    if (ownWindowChanged_) {
        ownWindowChanged_(true);
    }
    return true;
}

void OwnWindowFallbackCapture::stop() {
    const Mode was = std::exchange(mode_, Mode::Stopped);
    deliver_ = nullptr;
    if (was == Mode::Desktop) {
        desktop_.stop();
    } else if (was == Mode::OwnWindow && ownWindowChanged_) {
        ownWindowChanged_(false);
    }
}

KeyboardCapture::Reach OwnWindowFallbackCapture::reach() const {
    return mode_ == Mode::OwnWindow ? Reach::OwnWindow : desktop_.reach();
}

std::string OwnWindowFallbackCapture::problem() const {
    return problem_.empty() ? desktop_.problem() : problem_;
}

void OwnWindowFallbackCapture::ownWindowKey(std::uint8_t virtualKey, bool down) {
    if (mode_ != Mode::OwnWindow || !deliver_) {
        return;
    }
    deliver_(CapturedKey{virtualKey, down, clock_.now()});
}

}  // namespace tarvik
