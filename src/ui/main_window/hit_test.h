// Which entry of a layout lies under a point.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ui/main_window/main_window_state.h"
#include "ui/skin/skin_layout.h"

namespace tarvik {

// The lowest index from 0 to lastIndex (inclusive, and within the layout)
// whose area contains the point, or NoEntry.
template <std::size_t N>
std::int32_t HitTest(std::int32_t x, std::int32_t y, const SkinLayout<N>& layout,
                     std::int32_t lastIndex) {
    const auto last = std::min<std::int32_t>(lastIndex, static_cast<std::int32_t>(N) - 1);
    for (std::int32_t i = 0; i <= last; ++i) {
        if (layout[static_cast<std::size_t>(i)].contains(x, y)) {
            return i;
        }
    }
    return NoEntry;
}

}  // namespace tarvik
