// Macro playback: a macro's key and mouse-button events synthesised one after
// the other with their delays, repeated as the macro and the macro mode ask,
// ended early by a stop request.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "core/macro_record.h"
#include "core/macro_store.h"
#include "device/button_event_latch.h"
#include "platform/clock.h"
#include "platform/input_synth.h"

namespace tarvik {

// The upper bound of plays while a button is held (macro mode 1).
inline constexpr std::int32_t kPlaysWhileHeld = 100000;

// How often a macro plays: kPlaysWhileHeld in macro mode 1; else once, or
// its repeat count (0..65535) when repeat is on.
std::int32_t macroPlayCount(const MacroRecord& macro, std::int32_t macroMode);

// Keys that go out with the extended-key flag.
bool isExtendedKey(std::uint8_t virtualKey);
// The scan code a macro sends with a key: fixed for Print Screen, Pause and
// the left Windows key, else what the keyboard layout gives.
std::uint16_t macroScanCode(std::uint8_t virtualKey, const InputSynth& synth);
// Codes 240 and above are mouse buttons: 240 left, 241 right, the rest middle.
std::optional<MouseButton> mouseButtonOfCode(std::uint8_t code);

// The keystroke or mouse-button event of one macro event, sent through `synth`.
// Actions other than down (1) and up (2) send nothing.
void sendMacroEvent(const MacroEvent& event, InputSynth& synth);

class MacroPlayer {
  public:
    // `quit` ends a playback at once (the program is closing); the latch's
    // stop request ends it after the running delay.
    MacroPlayer(const MacroStore& macros, InputSynth& synth, Clock& clock,
                const ButtonEventLatch& latch, const std::atomic<bool>& quit);

    // Plays macro m as it is now: its event count and number of plays are
    // fixed at the start, each event is read afresh when its turn comes.
    // Delays are kept against absolute deadlines from the start, so the
    // length of a playback is the sum of its delays however late one event
    // is sent. Returns when the plays are done, a stop was requested, or the
    // macro was deleted meanwhile.
    void play(int m, std::int32_t macroMode);

  private:
    // Sleeps until `deadline`, waking now and then to see whether to quit.
    void sleepUntil(Clock::TimePoint deadline);
    bool shouldStop() const;

    const MacroStore& macros_;
    InputSynth& synth_;
    Clock& clock_;
    const ButtonEventLatch& latch_;
    const std::atomic<bool>& quit_;
};

}  // namespace tarvik
