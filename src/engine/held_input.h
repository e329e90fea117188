// The one ledger of what the program holds down. Every key and mouse button
// the engine, its key combinations and macro playback press goes through it
// on its way to the platform's InputSynth; it remembers what is down and
// releases all of it on request: when a macro ends or is stopped, at the
// close sequence, on removal of the mouse and on a terminating signal.
//
// XTest keys stay down on the X server after the process is gone, and a
// crash cannot be caught, so the normal paths release through here. (A
// uinput device releases its keys when it is destroyed; that is a second
// line, not the first.)
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/input_synth.h"

namespace tarvik {

class HeldInputLedger final : public InputSynth {
  public:
    explicit HeldInputLedger(InputSynth& synth) : synth_(synth) {}

    // InputSynth: forwarded, and what goes down is remembered until it goes up.
    void key(const KeyStroke& stroke) override;
    void mouseButton(MouseButton button, bool down) override;
    std::uint16_t scanCodeOf(std::uint8_t virtualKey) const override {
        return synth_.scanCodeOf(virtualKey);
    }
    bool available() const override { return synth_.available(); }
    std::string problem() const override { return synth_.problem(); }

    // Releases every key and button still down, keys last pressed first,
    // each key with the scan code and extended flag it went down with.
    // Returns how many releases were sent.
    int releaseAll();
    bool anythingHeld() const;

  private:
    InputSynth& synth_;
    mutable std::mutex mutex_;
    std::vector<KeyStroke> keys_;  // in the order they went down
    std::vector<MouseButton> buttons_;
};

}  // namespace tarvik
