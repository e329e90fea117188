// The page and pointer state of the main window that painting reads and the
// pointer handling writes; plain values of the window thread.
#pragma once

#include <cstdint>

namespace tarvik {

// No layout entry is meant.
inline constexpr std::int32_t NoEntry = 255;

enum class Page : std::uint8_t { Main = 0, Advanced = 1, Colour = 2 };

struct MainWindowState {
    Page currentPage = Page::Main;
    // The entry of each layout under the pointer; the layouts of the hidden
    // pages are hit-tested too.
    std::int32_t mainHover = NoEntry;
    std::int32_t advancedHover = NoEntry;
    std::int32_t colourHover = NoEntry;
    // The left button went down over an entry and has not come up yet.
    bool buttonHeld = false;
};

// What the colour page's LED preview shows.
struct ColourPreview {
    std::int32_t previewColour = 0;  // 0 blue, 1 pink, 2 red, 3 purple
    bool previewGrey = false;        // the LED shown dark
};

}  // namespace tarvik
