// Turns virtual-key strokes into evdev key events by the keyboard layout in
// force: a character key goes out as the key that types its character, with
// Shift or the third level's key held around it when its level needs them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/input_synth.h"
#include "platform/keyboard_layout.h"

namespace tarvik {

class LayoutKeyPresser {
  public:
    // `emit` sends one key event (evdev code, 1 down or 0 up). Without a
    // layout, keys go out at their US positions (the key table).
    using Emit = std::function<void(std::uint16_t code, int value)>;
    LayoutKeyPresser(KeyboardLayout* layout, Emit emit);

    void key(const KeyStroke& stroke);

  private:
    std::optional<LayoutKey> keyOf(std::uint8_t virtualKey) const;
    void holdModifier(std::uint16_t code);
    void releaseModifier(std::uint16_t code);

    KeyboardLayout* layout_;
    Emit emit_;
    // The key each virtual key went down as, so that its release lets go of
    // the same key and modifiers even if the layout changed in between.
    std::array<std::optional<LayoutKey>, 256> pressed_{};
    // How many pressed keys hold each modifier for their level, and the
    // modifiers the strokes themselves hold (those are left to them).
    std::array<std::uint8_t, 768> levelHolds_{};
    std::array<bool, 768> heldByStroke_{};
};

}  // namespace tarvik
