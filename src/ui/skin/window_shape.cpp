#include "ui/skin/window_shape.h"

#include <vector>

namespace tarvik {

namespace {

PixelRect edgesOf(const ControlRect& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

DecodedImage LoadSkinImage(const ImageDecoder& decoder, const std::filesystem::path& skinsFolder,
                           std::string_view fileName) {
    auto image = decoder.decodeFile(skinImagePath(skinsFolder, fileName));
    return image ? std::move(*image) : DecodedImage{};
}

SpanRegion maskRegion(const DecodedImage& mask) {
    SpanRegion region;
    std::vector<PixelSpan> row;
    for (std::int32_t y = 0; y < mask.height; ++y) {
        row.clear();
        const std::uint32_t* pixels = mask.pixels.data() + static_cast<std::size_t>(y) * mask.width;
        std::int32_t x = 0;
        while (x < mask.width) {
            while (x < mask.width && isOutsideMaskPixel(pixels[x])) {
                ++x;
            }
            const std::int32_t left = x;
            while (x < mask.width && !isOutsideMaskPixel(pixels[x])) {
                ++x;
            }
            if (left < x) {
                row.push_back({left, x});
            }
        }
        region.appendRow(y, row);
    }
    return region;
}

SpanRegion maskRegionPixelByPixel(const DecodedImage& mask) {
    SpanRegion region = SpanRegion::rectangle({0, 0, mask.width, mask.height});
    for (std::int32_t x = 0; x < mask.width; ++x) {
        for (std::int32_t y = 0; y < mask.height; ++y) {
            if (isOutsideMaskPixel(mask.pixel(x, y))) {
                region.xorRectangle({x, y, x + 1, y + 1});
            }
        }
    }
    return region;
}

WindowShape windowShapeFromMask(const DecodedImage& mask, const AdvancedControlRects& rects) {
    WindowShape shape;
    shape.windowImageSize = {mask.width, mask.height};
    shape.windowShape = maskRegion(mask);
    shape.controlRegion = shape.windowShape;
    // Exclusive or, so a part of a control outside the shape would be added:
    // the skin keeps the three controls inside the window.
    shape.controlRegion.xorRectangle(edgesOf(rects.nameBoxRect));
    shape.controlRegion.xorRectangle(edgesOf(rects.eventListRect));
    shape.controlRegion.xorRectangle(edgesOf(rects.macroListRect));
    return shape;
}

std::optional<WindowShape> BuildWindowShape(const ImageDecoder& decoder,
                                            const std::filesystem::path& skinsFolder,
                                            const AdvancedControlRects& rects) {
    const DecodedImage mask = LoadSkinImage(decoder, skinsFolder, skin_file::kMainMask);
    if (mask.empty()) {
        return std::nullopt;
    }
    return windowShapeFromMask(mask, rects);
}

}  // namespace tarvik
