// The keyboard layout through libxkbcommon: a keymap compiled from layout
// names (a console, a service, the tests) or the X server's keymap and group,
// followed as the user switches layouts.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/keyboard_layout.h"

namespace tarvik {

// The names a keymap is compiled from; empty ones take libxkbcommon's
// defaults (evdev rules, pc105, us).
struct KeymapNames {
    std::string rules;
    std::string model;
    std::string layout;   // e.g. "fr", or "ru,us" for two groups
    std::string variant;  // e.g. "dvorak", or ",dvorak"
    std::string options;

    bool operator==(const KeymapNames&) const = default;
};

// The names given by the environment (XKB_DEFAULT_RULES, _MODEL, _LAYOUT,
// _VARIANT, _OPTIONS) when any is set, else by the system's keyboard file
// (Debian's /etc/default/keyboard), else none (US). `source` says which, for
// the user.
KeymapNames systemKeymapNames(const std::string& keyboardFile, LayoutSource& source);

// The XKBMODEL, XKBLAYOUT, XKBVARIANT and XKBOPTIONS lines of a keyboard file
// (shell assignments, values quoted or not).
KeymapNames parseKeyboardFile(std::string_view text);

// A keymap compiled from `names`, with group `activeGroup` in force.
// Nothing, and `error` says why, when libxkbcommon cannot compile it.
// `file` is the keyboard file the names came from, if any.
std::unique_ptr<KeyboardLayout> makeNamedKeyboardLayout(const KeymapNames& names,
                                                        LayoutSource source, unsigned activeGroup,
                                                        std::string& error, std::string file = {});

// The keymap the Wayland compositor `displayName` (empty: the one
// WAYLAND_DISPLAY names) hands its clients, followed when it sends another.
// Nothing, and `error` says why, without a compositor or a keyboard.
std::unique_ptr<KeyboardLayout> makeWaylandKeyboardLayout(const std::string& displayName,
                                                          std::string& error);

// The keymap and group of the X display `displayName` (empty: the one DISPLAY
// names), followed through the XKB extension's notices. Nothing, and `error`
// says why, without a display or XKB.
std::unique_ptr<KeyboardLayout> makeX11KeyboardLayout(const std::string& displayName,
                                                      std::string& error);

}  // namespace tarvik
