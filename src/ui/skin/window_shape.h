// The window's outline, cut out of the skin's mask image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/image_decoder.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/span_region.h"

namespace tarvik {

// A decoded skin image; empty when the file is missing or cannot be decoded,
// which the painting treats as a surface without a picture.
DecodedImage LoadSkinImage(const ImageDecoder& decoder, const std::filesystem::path& skinsFolder,
                           std::string_view fileName);

// Light mask pixels (red, green and blue each above 100) lie outside the
// window; all others inside.
constexpr bool isOutsideMaskPixel(std::uint32_t pixel) {
    return redOf(pixel) > 100 && greenOf(pixel) > 100 && blueOf(pixel) > 100;
}

// The region of the mask's inside pixels, built row by row in one pass.
SpanRegion maskRegion(const DecodedImage& mask);
// The same region built the literal way: the whole rectangle, then one
// exclusive-or of a 1 x 1 square per light pixel, column by column. Kept as
// the reference that maskRegion is checked and measured against.
SpanRegion maskRegionPixelByPixel(const DecodedImage& mask);

struct WindowImageSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const WindowImageSize&) const = default;
};

struct WindowShape {
    WindowImageSize windowImageSize;  // the mask's size; painting copies this much
    SpanRegion windowShape;
    // windowShape without the name box, the event list and the macro list (the
    // repeat-count box stays): what the advanced page repaints.
    SpanRegion controlRegion;
};

WindowShape windowShapeFromMask(const DecodedImage& mask, const AdvancedControlRects& rects);

// Reads main_mask.jpg once at start-up; nothing when it cannot be decoded, and
// the window then has no size to take from it.
std::optional<WindowShape> BuildWindowShape(const ImageDecoder& decoder,
                                            const std::filesystem::path& skinsFolder,
                                            const AdvancedControlRects& rects);

}  // namespace tarvik
