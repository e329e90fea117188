#include "ui/skin/span_region.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <random>

#include "tests/ui/skin/skin_printers.h"

namespace tarvik {
namespace {

constexpr int kGrid = 24;
using Bitmap = std::array<std::array<bool, kGrid>, kGrid>;

void expectSame(const SpanRegion& region, const Bitmap& bitmap) {
    for (int y = -2; y < kGrid + 2; ++y) {
        for (int x = -2; x < kGrid + 2; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < kGrid && y < kGrid && bitmap[y][x];
            ASSERT_EQ(region.contains(x, y), inside) << x << "," << y;
        }
    }
}

// The canonical form: bands in order, none empty, no two touching bands with
// equal spans, spans in order and not touching.
void expectCanonical(const SpanRegion& region) {
    const auto& bands = region.bands();
    for (std::size_t i = 0; i < bands.size(); ++i) {
        ASSERT_LT(bands[i].top, bands[i].bottom);
        ASSERT_FALSE(bands[i].spans.empty());
        for (std::size_t j = 0; j < bands[i].spans.size(); ++j) {
            ASSERT_LT(bands[i].spans[j].left, bands[i].spans[j].right);
            if (j > 0) {
                ASSERT_LT(bands[i].spans[j - 1].right, bands[i].spans[j].left);
            }
        }
        if (i > 0) {
            ASSERT_LE(bands[i - 1].bottom, bands[i].top);
            ASSERT_FALSE(bands[i - 1].bottom == bands[i].top &&
                         bands[i - 1].spans == bands[i].spans);
        }
    }
}

TEST(SpanRegion, ExclusiveOrOfRectanglesMatchesAPixelModel) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(0, kGrid);
    for (int round = 0; round < 200; ++round) {
        SpanRegion region;
        Bitmap bitmap{};
        for (int step = 0; step < 12; ++step) {
            const PixelRect rect{coordinate(random), coordinate(random), coordinate(random),
                                 coordinate(random)};
            region.xorRectangle(rect);
            for (int y = std::min(rect.top, rect.bottom); y < std::max(rect.top, rect.bottom);
                 ++y) {
                for (int x = std::min(rect.left, rect.right); x < std::max(rect.left, rect.right);
                     ++x) {
                    bitmap[y][x] = !bitmap[y][x];
                }
            }
        }
        expectCanonical(region);
        expectSame(region, bitmap);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

TEST(SpanRegion, EqualSetsHaveEqualFormsWhateverTheirHistory) {
    SpanRegion a = SpanRegion::rectangle({0, 0, 10, 10});
    a.xorRectangle({2, 2, 4, 4});
    SpanRegion b;
    b.xorRectangle({0, 0, 10, 2});
    b.xorRectangle({0, 4, 10, 10});
    b.xorRectangle({0, 2, 2, 4});
    b.xorRectangle({4, 2, 10, 4});
    EXPECT_EQ(a, b);
    SpanRegion c;
    for (int y = 0; y < 10; ++y) {
        if (y == 2 || y == 3) {
            c.appendRow(y, {{0, 2}, {4, 7}, {7, 10}});
        } else {
            c.appendRow(y, {{0, 5}, {5, 10}});
        }
    }
    EXPECT_EQ(a, c);
    EXPECT_EQ(a.rectangles(),
              (std::vector<PixelRect>{{0, 0, 10, 2}, {0, 2, 2, 4}, {4, 2, 10, 4}, {0, 4, 10, 10}}));
    a.xorRectangle({10, 10, 0, 0});  // corners swapped
    a.xorRectangle({2, 2, 4, 4});
    a.xorRectangle({5, 5, 5, 9});  // empty
    EXPECT_TRUE(a.empty());
}

TEST(SpanRegion, HugeRectanglesCostNoMoreThanSmallOnes) {
    SpanRegion region = SpanRegion::rectangle({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    region.xorRectangle({0, 0, 3, 3});
    EXPECT_TRUE(region.contains(INT_MIN, INT_MIN));
    EXPECT_TRUE(region.contains(INT_MAX - 1, INT_MAX - 1));
    EXPECT_FALSE(region.contains(INT_MAX, 0));
    EXPECT_FALSE(region.contains(1, 1));
    EXPECT_TRUE(region.contains(3, 1));
    EXPECT_EQ(region.bands().size(), 3u);
}

}  // namespace
}  // namespace tarvik
