// Drawing only what changed between two paints of a window on a canvas that
// keeps its pixels: a paint's calls are kept and compared with the last
// paint's, and only where they differ is the page image put back and drawn
// over again. A whole window's copy costs more than all the rest of a paint.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image_decoder.h"
#include "ui/canvas.h"

namespace tarvik {

// One call a paint made on its canvas, over the page image.
struct CanvasCall {
    enum class Kind { Copy, Placed, Font, Text };
    Kind kind = Kind::Copy;
    const DecodedImage* image = nullptr;  // Copy, Placed
    std::int32_t x = 0, y = 0;            // Placed: the image's corner; Text: the text's
    CanvasRect rect;                      // Copy, Placed: the block; Text: the clip
    TextFont font = TextFont::English;    // Font
    std::string text;                     // Text
    TextColour colour;                    // Text
    bool operator==(const CanvasCall&) const = default;
};

// Stands between the painting code and the canvas and keeps its calls. With
// `deferred` false it passes each on at once; with true it keeps them for
// drawChanges.
class CallKeepingCanvas final : public Canvas {
  public:
    CallKeepingCanvas(Canvas& target, bool deferred) : target_(target), deferred_(deferred) {}

    double scale() const override { return target_.scale(); }
    void copyBlock(const DecodedImage& image, const CanvasRect& rect) override;
    void copyPlacedBlock(const DecodedImage& image, std::int32_t x, std::int32_t y,
                         const CanvasRect& rect) override;
    void setFont(TextFont font) override;
    TextSize measureText(std::string_view utf8) override { return target_.measureText(utf8); }
    void drawText(std::int32_t x, std::int32_t y, std::string_view utf8, TextColour colour,
                  const CanvasRect& clip) override;

    // Puts `page` back and draws the kept calls, cut to the parts of the
    // window where they differ from `last` (the calls of the last paint on
    // the same target, over the same page image): the pixels come out as a
    // whole paint's. With `lastComparable` false (an image changed meanwhile)
    // wherever either paint drew.
    void drawChanges(const DecodedImage& page, const std::vector<CanvasCall>& last,
                     bool lastComparable);
    std::vector<CanvasCall> takeCalls() { return std::move(calls_); }

  private:
    void keep(CanvasCall call);
    // Whether a kept copy replaces every device pixel of `part`: the page
    // image need not be put back under it.
    bool replaced(const CanvasRect& part) const;

    Canvas& target_;
    bool deferred_;
    std::vector<CanvasCall> calls_;
};

// The union of the rectangles as rectangles that do not overlap (so that a
// text drawn into each of them is drawn once at every pixel).
std::vector<CanvasRect> disjointRectangles(const std::vector<CanvasRect>& rects);

}  // namespace tarvik
