#include "engine/macro_player.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace tarvik {

namespace {

// Page Up/Down, End, Home, the arrows, Print Screen, Insert, Delete, left
// Windows, Apps, keypad divide, Num Lock, right Shift, right Ctrl, right Alt.
// The right Windows key (92) is not among them.
constexpr std::array<std::uint8_t, 18> kExtendedKeys = {33, 34, 35, 36, 37,  38,  39,  40,  44,
                                                        45, 46, 91, 93, 111, 144, 161, 163, 165};

struct FixedScanCode {
    std::uint8_t virtualKey;
    std::uint16_t scanCode;
};
constexpr std::array<FixedScanCode, 3> kFixedScanCodes = {{
    {44, 0x37},  // Print Screen
    {19, 0x45},  // Pause
    {91, 0x5B},  // left Windows
}};

// Long delays are slept in slices, so that closing the program does not wait
// for a macro's delay (up to 65535 ms) to run out.
constexpr auto kQuitCheckInterval = std::chrono::milliseconds(200);

}  // namespace

std::int32_t macroPlayCount(const MacroRecord& macro, std::int32_t macroMode) {
    if (macroMode != 0) {
        return kPlaysWhileHeld;
    }
    return macro.repeatEnabled == 0 ? 1 : macro.repeatCount;
}

bool isExtendedKey(std::uint8_t virtualKey) {
    return std::find(kExtendedKeys.begin(), kExtendedKeys.end(), virtualKey) != kExtendedKeys.end();
}

std::uint16_t macroScanCode(std::uint8_t virtualKey, const InputSynth& synth) {
    for (const FixedScanCode& fixed : kFixedScanCodes) {
        if (fixed.virtualKey == virtualKey) {
            return fixed.scanCode;
        }
    }
    return synth.scanCodeOf(virtualKey) & 0xFF;
}

std::optional<MouseButton> mouseButtonOfCode(std::uint8_t code) {
    if (code < kLeftButtonCode) {
        return std::nullopt;
    }
    if (code == kLeftButtonCode) {
        return MouseButton::Left;
    }
    return code == kRightButtonCode ? MouseButton::Right : MouseButton::Middle;
}

void sendMacroEvent(const MacroEvent& event, InputSynth& synth) {
    if (event.action != kActionDown && event.action != kActionUp) {
        return;
    }
    const bool down = event.action == kActionDown;
    if (const auto button = mouseButtonOfCode(event.code)) {
        synth.mouseButton(*button, down);
        return;
    }
    KeyStroke stroke;
    stroke.virtualKey = event.code;
    stroke.scanCode = macroScanCode(event.code, synth);
    stroke.up = !down;
    stroke.extended = isExtendedKey(event.code);
    synth.key(stroke);
}

MacroPlayer::MacroPlayer(const MacroStore& macros, InputSynth& synth, Clock& clock,
                         const ButtonEventLatch& latch, const std::atomic<bool>& quit)
    : macros_(macros), synth_(synth), clock_(clock), latch_(latch), quit_(quit) {}

bool MacroPlayer::shouldStop() const {
    return latch_.stopRequested() || quit_.load();
}

void MacroPlayer::sleepUntil(Clock::TimePoint deadline) {
    while (!quit_.load()) {
        const Clock::TimePoint now = clock_.now();
        if (now >= deadline) {
            return;
        }
        clock_.sleepUntil(std::min(deadline, now + kQuitCheckInterval));
    }
}

void MacroPlayer::play(int m, std::int32_t macroMode) {
    const MacroSnapshot snapshot = macros_.snapshot(m);
    if (!snapshot.record) {
        return;
    }
    const int eventCount = snapshot.record->eventCount;
    const std::int32_t plays = macroPlayCount(*snapshot.record, macroMode);
    Clock::TimePoint deadline = clock_.now();
    for (std::int32_t play = 0; play < plays; ++play) {
        for (int k = 0; k < eventCount; ++k) {
            const auto event = macros_.event(m, k);
            if (!event) {
                return;  // the macro was deleted while it played
            }
            sendMacroEvent(*event, synth_);
            deadline += std::chrono::milliseconds(event->delay);
            sleepUntil(deadline);
            if (shouldStop()) {
                return;
            }
        }
        if (shouldStop()) {
            return;
        }
    }
}

}  // namespace tarvik
