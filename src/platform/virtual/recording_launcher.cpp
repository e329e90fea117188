#include "platform/virtual/recording_launcher.h"

namespace tarvik {

bool RecordingLauncher::launch(LaunchTarget target) {
    switch (target) {
        case LaunchTarget::Calculator:
            record("calculator");
            break;
        case LaunchTarget::Terminal:
            record("terminal");
            break;
        case LaunchTarget::ComputerFolder:
            record("computer folder");
            break;
    }
    return true;
}

bool RecordingLauncher::lockScreen() {
    record("lock screen");
    return true;
}

bool RecordingLauncher::openWebAddress(const std::string& address) {
    record("web " + address);
    return opensWebAddresses;
}

std::vector<std::string> RecordingLauncher::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void RecordingLauncher::record(std::string request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

}  // namespace tarvik
