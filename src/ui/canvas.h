// What painting draws with: blocks copied from decoded skin images, and text
// in the interface language's font. The Qt front end draws with QPainter on a
// QImage, the Windows one with GDI on a memory DC, the tests into a recording
// canvas.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/image_decoder.h"

namespace tarvik {

struct TextColour {
    std::uint8_t red = 255, green = 255, blue = 255;
    bool operator==(const TextColour&) const = default;
};

struct TextSize {
    std::int32_t width = 0, height = 0;
    bool operator==(const TextSize&) const = default;
};

// A rectangle of the window, x <= px < x + width, y <= py < y + height.
struct CanvasRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const CanvasRect&) const = default;
};

// The two text fonts: English (15 px monospace: Consolas where present, else
// DejaVu Sans Mono) and Chinese (12 px CJK: SimSun where present, else
// WenQuanYi Zen Hei).
enum class TextFont { English, Chinese };

// The English font's cell, as every front end draws it: a line (ascent and
// descent) 15 pixels high, every character 7 pixels wide.
inline constexpr std::int32_t kEnglishFontCellHeight = 15;
inline constexpr std::int32_t kEnglishFontCharacterWidth = 7;

// Positions and sizes are in logical pixels (those of the layout files). A
// canvas may compose at device pixels, logical times scale() (see
// ui/skin/device_scale.h): it then draws text at that resolution, and takes
// images already at its scale (SkinImageCache::image(name, scale())).
// A number for a canvas target that keeps its pixels from one paint to the
// next, never given twice in a process (see Canvas::heldPaint).
inline std::uint64_t newCanvasTargetId() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

class Canvas {
  public:
    virtual ~Canvas() = default;
    // Device pixels per logical pixel.
    virtual double scale() const { return 1.0; }
    // Where the target keeps its pixels between paints: its number (from
    // newCanvasTargetId) while it still holds all that the last paint on it
    // drew, else 0. Whoever made that paint may then draw only what changed:
    // a whole window's copy costs more than the rest of a paint.
    virtual std::uint64_t heldPaint() const { return 0; }
    // Copies the block `rect` of `image` onto the canvas at the same place;
    // `image` is at the canvas's scale, and the block is rect's device pixels.
    // The parts outside the image or the canvas are left out; an empty image
    // draws nothing.
    virtual void copyBlock(const DecodedImage& image, const CanvasRect& rect) = 0;
    // Copies `image`, placed with its top-left corner at x, y, onto the
    // canvas within `rect` only: a small image (the DPI knob) drawn away from
    // where it is taken. The same cuts as copyBlock.
    virtual void copyPlacedBlock(const DecodedImage& image, std::int32_t x, std::int32_t y,
                                 const CanvasRect& rect) = 0;
    virtual void setFont(TextFont font) = 0;
    // The size of the text in the current font.
    virtual TextSize measureText(std::string_view utf8) = 0;
    // Draws the text with its top-left corner at x, y on a transparent
    // background, cut to `clip`: nothing is drawn outside it.
    virtual void drawText(std::int32_t x, std::int32_t y, std::string_view utf8, TextColour colour,
                          const CanvasRect& clip) = 0;
};

}  // namespace tarvik
