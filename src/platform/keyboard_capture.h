// The recorder's keyboard: while a recording runs, every key of the desktop
// is taken away from the other programs and handed to the recorder. Keys are
// named by Windows virtual-key codes on every platform (macro files store
// them).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"

namespace tarvik {

struct CapturedKey {
    std::uint8_t virtualKey = 0;  // Windows virtual-key code: the program's key vocabulary
    bool down = true;             // key-down (auto-repeats are passed on as further downs)
    Clock::TimePoint when{};      // monotonic time the key was struck, taken by the capture
    std::uint16_t scanCode = 0;   // set-1 scan code of the physical key, where the capture knows it
};

class KeyboardCapture {
  public:
    // Desktop: start() takes the keys of the whole desktop. OwnWindow: no
    // capture is possible here; the front end records the keys typed into
    // its own window instead.
    enum class Reach { Desktop, OwnWindow };

    virtual ~KeyboardCapture() = default;  // stops

    // Takes every key of the desktop away from other programs and hands each
    // to `deliver`, on a thread of the capture's own, until stop(). The time
    // of each key is taken on that thread as the key arrives, so the delays
    // between keys do not depend on how busy the caller's thread is; the
    // keyboard waits while `deliver` runs, so it should only hand the key on.
    // False (problem() says why) when it cannot, and when it already runs.
    virtual bool start(std::function<void(const CapturedKey&)> deliver) = 0;

    // After it returns, `deliver` is not called again and nothing stays
    // grabbed or hooked. Safe to call twice, and when start failed; not from
    // within `deliver`.
    virtual void stop() = 0;

    virtual Reach reach() const = 0;

    // Why the last start failed, or why this capture cannot work at all;
    // empty otherwise.
    virtual std::string problem() const = 0;
};

}  // namespace tarvik
