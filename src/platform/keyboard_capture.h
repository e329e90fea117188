// Takes every key of the desktop (or, where that is not possible, of the
// program's own window) while the macro recorder records, and hands each key
// down and up over as a virtual-key code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"

namespace tarvik {

struct CapturedKey {
    std::uint8_t virtualKey;
    bool down;
    Clock::TimePoint when;  // monotonic, when the key was struck
};

class KeyboardCapture {
  public:
    enum class Reach { Desktop, OwnWindow };
    virtual ~KeyboardCapture() = default;
    // `deliver` may be called on any thread until stop() returns.
    virtual bool start(std::function<void(const CapturedKey&)> deliver) = 0;
    virtual void stop() = 0;
    virtual Reach reach() const = 0;
    // Why the capture could not start, or what it cannot reach.
    virtual std::string problem() const = 0;
};

}  // namespace tarvik
