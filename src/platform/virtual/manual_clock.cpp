#include "platform/virtual/manual_clock.h"

#include <algorithm>

namespace tarvik {

Clock::TimePoint ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualClock::sleepUntil(TimePoint deadline) {
    std::function<void(TimePoint)> hook;
    TimePoint now;
    {
        std::lock_guard lock(mutex_);
        now_ = std::max(now_, deadline);
        deadlines_.push_back(deadline);
        hook = hook_;
        now = now_;
    }
    if (hook) {
        hook(now);
    }
}

void ManualClock::advance(std::chrono::nanoseconds by) {
    std::lock_guard lock(mutex_);
    now_ += by;
}

std::vector<Clock::TimePoint> ManualClock::deadlines() const {
    std::lock_guard lock(mutex_);
    return deadlines_;
}

void ManualClock::setSleepHook(std::function<void(TimePoint now)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

}  // namespace tarvik
