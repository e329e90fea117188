#include "ui/skin/window_shape.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "tests/ui/skin/skin_printers.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBlack = opaquePixel(0, 0, 0);
constexpr std::uint32_t kWhite = opaquePixel(255, 255, 255);

DecodedImage filledImage(int width, int height, std::uint32_t colour) {
    return DecodedImage{
        width, height,
        std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), colour)};
}

void setPixel(DecodedImage& image, int x, int y, std::uint32_t colour) {
    image.pixels[static_cast<std::size_t>(y * image.width + x)] = colour;
}

// Hands out images by file name; records what it was asked for.
struct FakeDecoder : ImageDecoder {
    std::map<fs::path, DecodedImage> files;
    mutable std::vector<fs::path> asked;
    std::optional<DecodedImage> decodeFile(const fs::path& path) const override {
        asked.push_back(path);
        const auto found = files.find(path);
        if (found == files.end()) {
            return std::nullopt;
        }
        return found->second;
    }
};

void expectFollowsThePixelRule(const DecodedImage& mask, const SpanRegion& region) {
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            ASSERT_EQ(region.contains(x, y), !isOutsideMaskPixel(mask.pixel(x, y)))
                << x << "," << y;
        }
    }
    EXPECT_FALSE(region.contains(-1, 0));
    EXPECT_FALSE(region.contains(mask.width, 0));
    EXPECT_FALSE(region.contains(0, mask.height));
}

TEST(WindowShape, LightPixelsAboveOneHundredInEveryChannelAreCutOut) {
    struct Case {
        std::uint32_t colour;
        bool inside;
    };
    const Case cases[] = {
        {opaquePixel(101, 101, 101), false},
        {opaquePixel(100, 255, 255), true},
        {opaquePixel(255, 100, 255), true},
        {opaquePixel(255, 255, 100), true},
        {kWhite, false},
        {kBlack, true},
    };
    DecodedImage mask = filledImage(3, 2, kBlack);
    for (const Case& c : cases) {
        setPixel(mask, 1, 1, c.colour);
        const SpanRegion region = maskRegion(mask);
        EXPECT_EQ(region.contains(1, 1), c.inside) << std::hex << c.colour;
        EXPECT_EQ(maskRegionPixelByPixel(mask), region) << std::hex << c.colour;
        EXPECT_TRUE(region.contains(0, 1));
        EXPECT_TRUE(region.contains(2, 1));
    }
}

TEST(WindowShape, SpansEqualThePixelByPixelRegion) {
    // An all-dark mask is the full rectangle.
    const DecodedImage dark = filledImage(7, 5, opaquePixel(100, 100, 100));
    EXPECT_EQ(maskRegion(dark), SpanRegion::rectangle({0, 0, 7, 5}));
    EXPECT_EQ(maskRegionPixelByPixel(dark), SpanRegion::rectangle({0, 0, 7, 5}));
    EXPECT_TRUE(maskRegion(filledImage(4, 4, kWhite)).empty());

    // Rounded corners, a hole and noise near the threshold.
    DecodedImage mask = filledImage(40, 30, kBlack);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> level(90, 110);
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            const int dx = std::min(x, mask.width - 1 - x);
            const int dy = std::min(y, mask.height - 1 - y);
            if (dx + dy < 4 || (x > 10 && x < 20 && y > 8 && y < 14)) {
                setPixel(mask, x, y, kWhite);
            } else if (y > 20) {
                const auto grey = static_cast<std::uint8_t>(level(random));
                setPixel(mask, x, y, opaquePixel(grey, grey, grey));
            }
        }
    }
    const SpanRegion spans = maskRegion(mask);
    expectFollowsThePixelRule(mask, spans);
    EXPECT_EQ(maskRegionPixelByPixel(mask), spans);
}

TEST(WindowShape, ControlRegionLeavesOutTheNameBoxAndTheTwoLists) {
    DecodedImage mask = filledImage(60, 40, kBlack);
    setPixel(mask, 0, 0, kWhite);
    AdvancedControlRects rects;
    rects.countBoxRect = ControlRect::fromSize(2, 2, 5, 5);
    rects.nameBoxRect = ControlRect::fromSize(10, 2, 8, 4);
    rects.macroListRect = ControlRect::fromSize(2, 10, 10, 20);
    rects.eventListRect = ControlRect::fromSize(20, 10, 30, 25);
    const WindowShape shape = windowShapeFromMask(mask, rects);
    EXPECT_EQ(shape.windowImageSize, (WindowImageSize{60, 40}));
    EXPECT_EQ(shape.windowShape, maskRegion(mask));
    SpanRegion expected = shape.windowShape;
    for (const PixelRect& cut :
         {PixelRect{10, 2, 18, 6}, PixelRect{2, 10, 12, 30}, PixelRect{20, 10, 50, 35}}) {
        expected.xorRectangle(cut);
        EXPECT_TRUE(shape.windowShape.contains(cut.left, cut.top));
        EXPECT_FALSE(shape.controlRegion.contains(cut.left, cut.top));
        EXPECT_FALSE(shape.controlRegion.contains(cut.right - 1, cut.bottom - 1));
    }
    EXPECT_EQ(shape.controlRegion, expected);
    EXPECT_TRUE(shape.controlRegion.contains(2, 2));  // the repeat-count box stays
    EXPECT_TRUE(shape.controlRegion.contains(18, 6));

    // A control reaching outside the shape adds that part (exclusive or).
    rects.nameBoxRect = ControlRect::fromSize(55, 35, 10, 10);
    const WindowShape outside = windowShapeFromMask(mask, rects);
    EXPECT_TRUE(outside.controlRegion.contains(62, 42));
    EXPECT_FALSE(outside.controlRegion.contains(57, 37));
}

TEST(WindowShape, IsBuiltFromTheMaskOfTheSkinFolder) {
    FakeDecoder decoder;
    const fs::path skins = fs::path("skin root");
    EXPECT_FALSE(BuildWindowShape(decoder, skins, {}).has_value());
    ASSERT_EQ(decoder.asked.size(), 1u);
    EXPECT_EQ(decoder.asked[0], skins / "main_mask.jpg");

    decoder.files[skins / "main_mask.jpg"] = filledImage(9, 4, kBlack);
    const auto shape = BuildWindowShape(decoder, skins, {});
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(shape->windowImageSize, (WindowImageSize{9, 4}));
    EXPECT_EQ(shape->windowShape, SpanRegion::rectangle({0, 0, 9, 4}));
    EXPECT_EQ(shape->controlRegion, shape->windowShape);

    // A page image that cannot be loaded is an empty surface.
    EXPECT_TRUE(LoadSkinImage(decoder, skins, "advanced menu_mask.jpg").empty());
    EXPECT_EQ(decoder.asked.back(), skins / "advanced menu_mask.jpg");
}

}  // namespace
}  // namespace tarvik
