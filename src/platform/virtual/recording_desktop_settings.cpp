#include "platform/virtual/recording_desktop_settings.h"

namespace tarvik {

std::optional<int> RecordingDesktopSettings::pointerSpeed() {
    std::lock_guard lock(mutex_);
    return values_.pointerSpeed;
}

bool RecordingDesktopSettings::setPointerSpeed(int speed) {
    std::lock_guard lock(mutex_);
    if (!values_.pointerSpeed) {
        return false;
    }
    values_.pointerSpeed = speed;
    changes_.push_back("pointer speed " + std::to_string(speed));
    return true;
}

std::optional<int> RecordingDesktopSettings::wheelScrollLines() {
    std::lock_guard lock(mutex_);
    return values_.wheelScrollLines;
}

bool RecordingDesktopSettings::setWheelScrollLines(int lines) {
    std::lock_guard lock(mutex_);
    if (!values_.wheelScrollLines) {
        return false;
    }
    values_.wheelScrollLines = lines;
    changes_.push_back("wheel lines " + std::to_string(lines));
    return true;
}

void RecordingDesktopSettings::restoreOriginal() {
    std::lock_guard lock(mutex_);
    values_ = original_;
    changes_.push_back("restored");
}

void RecordingDesktopSettings::setLimits(DesktopLimits limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
}

DesktopLimit RecordingDesktopSettings::pointerSpeedLimit() const {
    std::lock_guard lock(mutex_);
    return limits_.pointerSpeed;
}

DesktopLimit RecordingDesktopSettings::wheelScrollLinesLimit() const {
    std::lock_guard lock(mutex_);
    return limits_.wheelScrollLines;
}

RecordingDesktopSettings::Values RecordingDesktopSettings::values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

std::vector<std::string> RecordingDesktopSettings::changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

}  // namespace tarvik
