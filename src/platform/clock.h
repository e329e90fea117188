// Time for the engine: monotonic, and sleeping until absolute deadlines so
// that a sequence of delays does not accumulate lateness.
#pragma once

#include <chrono>

namespace tarvik {

class Clock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    virtual void sleepUntil(TimePoint deadline) = 0;
};

}  // namespace tarvik
