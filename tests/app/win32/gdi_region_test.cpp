#include "app/win32/gdi_region.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/image_decoder.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/window_shape.h"

namespace tarvik {
namespace {

// Every pixel of the area (and a border of one around it) is in the GDI
// region exactly when it is in the span region.
void expectSamePixels(const SpanRegion& spans, HRGN region, int width, int height) {
    for (int y = -1; y <= height; ++y) {
        for (int x = -1; x <= width; ++x) {
            ASSERT_EQ(PtInRegion(region, x, y) != FALSE, spans.contains(x, y)) << x << "," << y;
        }
    }
}

SpanRegion ringWithHole() {
    SpanRegion region = SpanRegion::rectangle({2, 1, 12, 9});
    region.xorRectangle({5, 3, 8, 6});     // a hole
    region.xorRectangle({10, 7, 14, 11});  // a notch, and a piece outside
    return region;
}

// Thousands of separate spans: more rectangles than one chunk holds.
SpanRegion chequerboard(int width, int height) {
    SpanRegion region;
    for (int y = 0; y < height; ++y) {
        std::vector<PixelSpan> spans;
        for (int x = y % 2; x < width; x += 2) {
            spans.push_back({x, x + 1});
        }
        region.appendRow(y, spans);
    }
    return region;
}

TEST(GdiRegion, HoldsTheSamePixelsAsTheSpanRegion) {
    const struct {
        const char* what;
        SpanRegion spans;
        int width, height;
    } cases[] = {
        {"empty", SpanRegion{}, 8, 8},
        {"rectangle", SpanRegion::rectangle({3, 2, 7, 5}), 10, 8},
        {"ring with a hole and a notch", ringWithHole(), 16, 12},
        {"chequerboard", chequerboard(120, 80), 120, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const UniqueRegion region = regionFromSpans(c.spans);
        ASSERT_TRUE(region);
        expectSamePixels(c.spans, region.get(), c.width, c.height);
    }
}

TEST(GdiRegion, TheShippedWindowShapeBecomesTheSameRegion) {
    const char* source = std::getenv("TARVIK_SOURCE_DIR");
    const auto decoder = createImageDecoder();
    const auto shape = BuildWindowShape(
        *decoder, std::filesystem::path(source ? source : ".") / "skins", AdvancedControlRects{});
    ASSERT_TRUE(shape.has_value());
    const UniqueRegion region = regionFromSpans(shape->windowShape);
    ASSERT_TRUE(region);
    expectSamePixels(shape->windowShape, region.get(), shape->windowImageSize.width,
                     shape->windowImageSize.height);
}

}  // namespace
}  // namespace tarvik
