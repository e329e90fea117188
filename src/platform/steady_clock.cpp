#include <thread>

#include "platform/system.h"

namespace tarvik {

namespace {

class SteadyClock final : public Clock {
  public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepUntil(TimePoint deadline) override { std::this_thread::sleep_until(deadline); }
};

}  // namespace

std::unique_ptr<Clock> makeSteadyClock() {
    return std::make_unique<SteadyClock>();
}

}  // namespace tarvik
