// Keys the main window keeps from its controls: Escape and Enter pressed
// would close or confirm the window, and F10 would open the system menu.
#pragma once

#include <cstdint>

namespace tarvik {

enum class KeyMessage { KeyDown, KeyUp, SystemKeyDown, SystemKeyUp, Character };

inline constexpr std::uint32_t kEscapeKey = 27;
inline constexpr std::uint32_t kEnterKey = 13;
inline constexpr std::uint32_t kF10Key = 121;

// Whether the window swallows this message before any control sees it. F10 is
// swallowed only as a key, so the character 121 ('y') still types.
constexpr bool windowSwallowsKey(KeyMessage message, std::uint32_t code) {
    if (message == KeyMessage::Character) {
        return false;
    }
    if (code == kF10Key) {
        return true;
    }
    return message == KeyMessage::KeyDown && (code == kEscapeKey || code == kEnterKey);
}

}  // namespace tarvik
