// The one table that links the program's key vocabulary, Windows virtual-key
// codes, to the keys of the other input layers: Linux evdev key codes (the
// KEY_* values of linux/input-event-codes.h), X keysyms, and the set-1 scan
// code a US keyboard layout gives for the key. Numbers only, so that every
// platform and every test can use it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tarvik {

struct KeyMapping {
    std::uint8_t virtualKey = 0;
    std::uint16_t evdevCode = 0;  // 0: no Linux key
    std::uint32_t keysym = 0;     // 0: no X keysym
    std::uint16_t scanCode = 0;   // as MapVirtualKey(VK, MAPVK_VK_TO_VSC); 0: not on a US layout
    // Set for the side-less modifiers (VK_SHIFT, VK_CONTROL, VK_MENU): they
    // are sent as the left-hand key, and that key read back is the left-hand
    // virtual key, as a Windows keyboard hook reports it.
    bool sharesKey = false;
};

// Every row, in virtual-key order.
std::span<const KeyMapping> keyMappings();

// The row of a virtual key; nothing for a code the table does not know.
std::optional<KeyMapping> keyMappingOf(std::uint8_t virtualKey);

// 0 when the virtual key has no such counterpart.
std::uint16_t evdevCodeOf(std::uint8_t virtualKey);
std::uint32_t keysymOf(std::uint8_t virtualKey);
std::uint16_t scanCodeOf(std::uint8_t virtualKey);

// The other way, for reading keys back (the recorder). A few keys that
// Windows reports as one virtual key have two Linux codes or keysyms
// (keypad Enter, upper- and lower-case letters, AltGr); both lead to it.
std::optional<std::uint8_t> virtualKeyOfEvdevCode(std::uint16_t evdevCode);
std::optional<std::uint8_t> virtualKeyOfKeysym(std::uint32_t keysym);

}  // namespace tarvik
