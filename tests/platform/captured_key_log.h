// What a keyboard capture delivered, gathered from its thread for a test.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

#include "platform/keyboard_capture.h"

namespace tarvik {

struct KeyEvent {
    int virtualKey = 0;
    bool down = true;
    bool operator==(const KeyEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const KeyEvent& key) {
    return out << (key.down ? "down " : "up ") << key.virtualKey;
}

class CapturedKeyLog {
  public:
    std::function<void(const CapturedKey&)> sink() {
        return [this](const CapturedKey& key) {
            const std::lock_guard lock(mutex_);
            keys_.push_back(key);
            changed_.notify_all();
        };
    }

    // The keys so far, once there are at least `count` (or after a few
    // seconds, so that a broken capture fails the test instead of hanging it).
    std::vector<CapturedKey> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return keys_.size() >= count; });
        return keys_;
    }

    std::vector<CapturedKey> keys() const {
        const std::lock_guard lock(mutex_);
        return keys_;
    }

    static std::vector<KeyEvent> events(const std::vector<CapturedKey>& keys) {
        std::vector<KeyEvent> events;
        for (const CapturedKey& key : keys) {
            events.push_back({key.virtualKey, key.down});
        }
        return events;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CapturedKey> keys_;
};

}  // namespace tarvik
