#include "app/qt/qt_region.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

void expectSamePixels(const SpanRegion& spans, const QRegion& region, int size) {
    for (int y = -1; y <= size; ++y) {
        for (int x = -1; x <= size; ++x) {
            ASSERT_EQ(region.contains(QPoint(x, y)), spans.contains(x, y)) << x << "," << y;
        }
    }
}

TEST(QRegionFromSpans, HoldsExactlyTheSpansPixels) {
    // A ring: a square with a hole, and a notch cut in its bottom edge, so
    // that bands of one, two and three spans meet.
    SpanRegion ring = SpanRegion::rectangle({1, 1, 11, 11});
    ring.xorRectangle({4, 4, 8, 8});
    ring.xorRectangle({5, 9, 6, 11});
    expectSamePixels(ring, qRegionFromSpans(ring), 12);

    const SpanRegion single = SpanRegion::rectangle({0, 0, 1, 1});
    expectSamePixels(single, qRegionFromSpans(single), 3);
    EXPECT_EQ(qRegionFromSpans(single).boundingRect(), QRect(0, 0, 1, 1));
}

TEST(QRegionFromSpans, AnEmptyRegionIsEmpty) {
    EXPECT_TRUE(qRegionFromSpans(SpanRegion{}).isEmpty());
    SpanRegion cancelled = SpanRegion::rectangle({2, 2, 5, 5});
    cancelled.xorRectangle({2, 2, 5, 5});
    EXPECT_TRUE(qRegionFromSpans(cancelled).isEmpty());
}

}  // namespace
}  // namespace tarvik
