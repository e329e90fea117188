// A set of pixels kept as rows of spans, the way window regions are kept:
// bands of consecutive rows that share the same spans, top to bottom, each
// band's spans left to right, disjoint and not touching. Equal sets therefore
// have equal representations.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvik {

struct PixelSpan {
    std::int32_t left = 0;  // left <= x < right
    std::int32_t right = 0;
    bool operator==(const PixelSpan&) const = default;
};

struct SpanBand {
    std::int32_t top = 0;  // top <= y < bottom
    std::int32_t bottom = 0;
    std::vector<PixelSpan> spans;
    bool operator==(const SpanBand&) const = default;
};

struct PixelRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PixelRect&) const = default;
};

class SpanRegion {
  public:
    SpanRegion() = default;
    // The rectangle; corners given the wrong way round are swapped.
    static SpanRegion rectangle(PixelRect rect);

    // Adds the rectangle's pixels that are outside and removes those inside.
    void xorRectangle(PixelRect rect);
    // Appends a row below every row so far, with its spans in order (disjoint,
    // possibly touching); rows must come in increasing y.
    void appendRow(std::int32_t y, const std::vector<PixelSpan>& spans);

    bool contains(std::int32_t x, std::int32_t y) const;
    bool empty() const { return bands_.empty(); }
    const std::vector<SpanBand>& bands() const { return bands_; }
    // The region as y-x banded rectangles, as Win32 RGNDATA and QRegion take them.
    std::vector<PixelRect> rectangles() const;

    bool operator==(const SpanRegion&) const = default;

  private:
    void mergeWithBandAbove(std::size_t index);

    std::vector<SpanBand> bands_;
};

}  // namespace tarvik
