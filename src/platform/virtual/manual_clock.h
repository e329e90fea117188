// A clock that moves only when told: sleeping until a deadline jumps there at
// once, so that macro timings can be checked exactly and tests run instantly.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace tarvik {

class ManualClock : public Clock {
  public:
    ManualClock() = default;
    explicit ManualClock(TimePoint start) : now_(start) {}

    TimePoint now() const override;
    // Moves the time to `deadline` (never backwards), records the deadline,
    // then runs the sleep hook with the new time.
    void sleepUntil(TimePoint deadline) override;

    void advance(std::chrono::nanoseconds by);
    // Every deadline slept until, in order.
    std::vector<TimePoint> deadlines() const;
    // Runs after each sleep on the sleeping thread, without the clock's lock:
    // a test's way to make something happen "during" a delay.
    void setSleepHook(std::function<void(TimePoint now)> hook);

  private:
    mutable std::mutex mutex_;
    TimePoint now_{};
    std::vector<TimePoint> deadlines_;
    std::function<void(TimePoint)> hook_;
};

}  // namespace tarvik
