#include "ui/popups/popup_geometry.h"

#include <algorithm>

namespace tarvik {

CanvasRect fitOnScreen(CanvasRect rect, const CanvasRect& area) {
    if (area.width <= 0 || area.height <= 0) {
        return rect;
    }
    const auto fit = [](std::int32_t at, std::int32_t size, std::int32_t first,
                        std::int32_t extent) {
        return std::max(first, std::min(at, first + extent - size));
    };
    rect.x = fit(rect.x, rect.width, area.x, area.width);
    rect.y = fit(rect.y, rect.height, area.y, area.height);
    return rect;
}

PopupImageSize popupImageSize(SkinImageCache& images, std::initializer_list<std::string_view> names,
                              PopupImageSize fallback) {
    for (const std::string_view name : names) {
        const DecodedImage& image = images.image(name);
        if (!image.empty()) {
            return {image.width, image.height};
        }
    }
    return fallback;
}

}  // namespace tarvik
