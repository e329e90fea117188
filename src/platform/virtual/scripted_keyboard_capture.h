// A keyboard capture without a keyboard: the test or the demo hands it the
// keys, as a capture's thread would hand over the keys it takes. It can be
// told to refuse to start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/keyboard_capture.h"

namespace tarvik {

class ScriptedKeyboardCapture final : public KeyboardCapture {
  public:
    bool start(std::function<void(const CapturedKey&)> deliver) override {
        ++starts;
        if (refuse) {
            return false;
        }
        deliver_ = std::move(deliver);
        running = true;
        return true;
    }
    void stop() override {
        ++stops;
        running = false;
        deliver_ = nullptr;
    }
    Reach reach() const override { return Reach::Desktop; }
    std::string problem() const override { return refuse ? "the keyboard is taken" : ""; }

    // A key as the capture hands it over; nothing while it is stopped.
    void deliver(const CapturedKey& key) const {
        if (deliver_) {
            deliver_(key);
        }
    }
    void key(std::uint8_t code, bool down, Clock::TimePoint when) const {
        deliver({code, down, when});
    }

    bool refuse = false;  // start() fails
    bool running = false;
    int starts = 0;
    int stops = 0;

  private:
    std::function<void(const CapturedKey&)> deliver_;
};

}  // namespace tarvik
