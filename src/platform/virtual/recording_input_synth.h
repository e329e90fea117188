// An InputSynth that synthesises nothing: it records every key and mouse
// button event with the time it was asked for, for tests, benchmarks and demos.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/input_synth.h"

namespace tarvik {

struct SynthEvent {
    enum class Kind { Key, MouseButton };
    Kind kind = Kind::Key;
    KeyStroke stroke;                        // Kind::Key
    MouseButton button = MouseButton::Left;  // Kind::MouseButton
    bool down = false;                       // Kind::MouseButton
    Clock::TimePoint time{};
};

// "key 67 down scan 0x2e", "key 91 up scan 0x5b ext", "middle down": one
// line a test can compare.
std::string describe(const SynthEvent& event);

class RecordingInputSynth : public InputSynth {
  public:
    // Times come from `clock` when given, else from the steady clock.
    explicit RecordingInputSynth(const Clock* clock = nullptr) : clock_(clock) {}

    void key(const KeyStroke& stroke) override;
    void mouseButton(MouseButton button, bool down) override;
    // The scan codes of a US keyboard layout for the keys tests use (letters,
    // digits, function keys, modifiers); 0 for others.
    std::uint16_t scanCodeOf(std::uint8_t virtualKey) const override;
    bool available() const override { return true; }

    std::vector<SynthEvent> events() const;
    std::vector<std::string> descriptions() const;
    std::size_t eventCount() const;
    void clear();
    // Waits until at least `count` events were recorded (or the timeout).
    bool waitForEvents(std::size_t count, std::chrono::milliseconds timeout) const;

  private:
    void record(SynthEvent event);

    const Clock* clock_;
    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::vector<SynthEvent> events_;
};

}  // namespace tarvik
