// How the program's own menus look, on both programs: the event list's
// context menu, the tray menu and the window menu are drawn white on a sea
// blue, the item under the pointer on a blue-to-cyan gradient, each item as
// wide as its text allows at a fixed width per character. The Windows front
// end draws its owner-drawn items from this table, the Qt one builds its
// menus' style from it.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvik {

struct MenuColour {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const MenuColour&) const = default;
};

struct MenuLook {
    MenuColour text{255, 255, 255};
    MenuColour background{0, 120, 153};
    // The selected item: a frame, then a vertical gradient inside it.
    MenuColour selectionTop{0, 0, 255};
    MenuColour selectionBottom{0, 255, 255};
    // A separator's 3-D frame.
    MenuColour separatorTopLeft{255, 0, 0};
    MenuColour separatorBottomRight{0, 0, 255};
    // Trailing spaces of an item's text count: they widen the item.
    std::int32_t characterWidth = 8;
    std::int32_t itemHeight = 20;
    std::int32_t separatorHeight = 1;
    std::int32_t textIndent = 10;       // from the item's left edge
    std::int32_t separatorIndent = 25;  // the separator's frame starts here
    std::int32_t selectionFrame = 1;    // the gradient lies this far inside the frame
};

inline constexpr MenuLook kMenuLook{};

struct MenuItemSize {
    std::int32_t width = 0, height = 0;
    bool operator==(const MenuItemSize&) const = default;
};

// The size of an item showing `text`; a separator has none.
MenuItemSize menuItemSize(std::string_view utf8Text, bool separator = false);

// The colour of line `line` (0 at the top) of a selection gradient
// `height` lines high. Each channel moves from the top colour by a whole
// step per line, the step being the channel's difference divided by the
// height and truncated, so the last line stops short of the bottom colour.
MenuColour selectionLineColour(std::int32_t line, std::int32_t height);

}  // namespace tarvik
