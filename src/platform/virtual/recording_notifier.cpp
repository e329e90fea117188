#include "platform/virtual/recording_notifier.h"

namespace tarvik {

void RecordingNotifier::show(const std::string& text) {
    std::lock_guard lock(mutex_);
    shown_.push_back(text);
}

std::vector<std::string> RecordingNotifier::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

}  // namespace tarvik
