// Where popups go and how large they are: their size comes from the skin's
// images, and every popup is moved so that all of it is on the screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/canvas.h"
#include "ui/skin/skin_image_cache.h"

namespace tarvik {

// `rect` moved (not resized) so that it lies inside `area`; where it is
// larger than `area`, its top-left corner is kept inside. An empty area
// (the front end could not tell) leaves it where it is.
CanvasRect fitOnScreen(CanvasRect rect, const CanvasRect& area);

struct PopupImageSize {
    std::int32_t width = 0, height = 0;
};

// The size of the first image of `names` that can be decoded; `fallback`
// when none can: a popup is never sized from an image that is not there.
PopupImageSize popupImageSize(SkinImageCache& images, std::initializer_list<std::string_view> names,
                              PopupImageSize fallback);

}  // namespace tarvik
