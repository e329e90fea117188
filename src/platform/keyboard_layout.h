// The keyboard layout in force. A virtual key means what it means on
// Windows: letters, digits and the VK_OEM_* punctuation keys name the
// character the layout puts on a key, so the key that types it (and the
// modifiers of its level) depend on the layout; every other virtual key has
// its fixed key from the key table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik {

// A key of the layout and the modifiers that pick the level giving a
// character.
struct LayoutKey {
    std::uint16_t evdevCode = 0;   // the physical key, as a Linux KEY_* code
    std::uint8_t level = 0;        // 0: the key alone, 1: with Shift, ...
    bool shift = false;            // the level needs Shift held
    std::uint16_t levelThree = 0;  // the key that selects the third level (AltGr), 0: not needed

    bool operator==(const LayoutKey&) const = default;
};

// Where the program learnt the layout in force.
enum class LayoutSource {
    XServer,         // the X server's keymap and group
    Compositor,      // the Wayland compositor's keymap
    Environment,     // the XKB_DEFAULT_* variables
    SystemFile,      // the system's keyboard file
    Default,         // nothing named one: US
    ProgramInFront,  // Windows: the layout of the program in front
};

// Which layout is in force, and where the program learnt it, for the user.
struct LayoutDescription {
    std::string name;  // the active group's name, e.g. "French"
    LayoutSource source = LayoutSource::Default;
    std::string file;  // the keyboard file, for LayoutSource::SystemFile
};

class KeyboardLayout {
  public:
    virtual ~KeyboardLayout() = default;

    // The key that gives the virtual key in the layout in force: for a
    // character key the key and level that type its character in the active
    // group, else in the first Latin group, else its US position; for any
    // other key its fixed key. Nothing when the key has no Linux key.
    virtual std::optional<LayoutKey> keyOf(std::uint8_t virtualKey) = 0;

    // The virtual key a physical key means in the layout in force, as a
    // Windows keyboard hook reports it; nothing for a key the program cannot
    // name.
    virtual std::optional<std::uint8_t> virtualKeyOf(std::uint16_t evdevCode) = 0;

    virtual LayoutDescription describe() = 0;
};

}  // namespace tarvik
