// Drawing at the display's resolution. Layout files, hit testing and the
// painting code work in logical pixels; the canvas composes at device pixels,
// logical times the scale (Qt's device pixel ratio, or the window's DPI / 96
// on Windows). Both front ends take their sizes, edges and images from here,
// so the two programs agree pixel for pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/image_decoder.h"
#include "ui/skin/span_region.h"

namespace tarvik {

// Scales outside this range (or not a number) are taken as 1 or as the
// largest: a broken ratio must not ask for a window of gigabytes.
inline constexpr double kLargestDeviceScale = 4.0;
// Windows' DPI of a scale of 1.
inline constexpr std::int32_t kLogicalDpi = 96;

// The scale to draw at for a device pixel ratio: within 1 to
// kLargestDeviceScale, 1 for anything that is not a number.
double usableDeviceScale(double ratio);
// The scale of a window's DPI (96 is 1).
double deviceScaleOfDpi(std::int32_t dpi);

// The device pixel where a logical edge lies: each edge is rounded on its
// own, so neighbouring rectangles meet without a gap or an overlap.
std::int32_t deviceCoordinate(std::int32_t logical, double scale);
// The logical pixel a device pixel belongs to: the inverse of
// deviceCoordinate, so every device pixel of a logical pixel's block maps back
// to it.
std::int32_t logicalCoordinate(std::int32_t device, double scale);
// A device length measured back in logical pixels (text sizes), rounded.
std::int32_t logicalLength(std::int32_t device, double scale);

struct DeviceRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const DeviceRect&) const = default;
};
// The device pixels of a logical rectangle (x, y, width, height).
DeviceRect deviceRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      double scale);

// A region of logical pixels at device pixels: every logical pixel becomes
// its block of device pixels.
SpanRegion deviceRegion(const SpanRegion& logical, double scale);

// Where the pixels of a skin image at a scale come from.
enum class ImageSource {
    Logical,  // the image file as it is (a scale of 1)
    Doubled,  // its twice-as-large "@2x" file
};
struct ScaledImagePlan {
    ImageSource source = ImageSource::Logical;
    bool resample = false;               // scaled smoothly to the device size
    std::int32_t width = 0, height = 0;  // the device size
    bool operator==(const ScaledImagePlan&) const = default;
};
struct ImageSize {
    std::int32_t width = 0, height = 0;
};
// How an image is made at `scale`: above 1 from the "@2x" file where there is
// one of even size (half of it is the logical size), scaled smoothly unless
// the scale is 2; else from the image itself, scaled smoothly. `logical` is
// needed only when `doubled` is absent.
ScaledImagePlan planScaledImage(double scale, std::optional<ImageSize> doubled, ImageSize logical);

// The "@2x" file name of a skin image: "main_normal.jpg" gives
// "main_normal@2x.jpg".
std::string doubledImageName(std::string_view fileName);

// The image resized smoothly: each output pixel a weighted mean of the
// source pixels it covers (a triangle filter as wide as the larger of a
// source and a destination pixel), so enlarged images have no blocks and
// reduced ones no jagged strokes.
DecodedImage resampleSmooth(const DecodedImage& source, std::int32_t width, std::int32_t height);

}  // namespace tarvik
