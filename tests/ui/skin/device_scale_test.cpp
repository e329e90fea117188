#include "ui/skin/device_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>

#include "ui/skin/skin_image_cache.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr double kScales[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

TEST(DeviceScale, RatiosOutsideTheUsableRangeAreKeptWithinIt) {
    struct Case {
        double ratio, scale;
    };
    const Case cases[] = {{std::numeric_limits<double>::quiet_NaN(), 1.0},
                          {std::numeric_limits<double>::infinity(), 1.0},
                          {0.0, 1.0},
                          {0.75, 1.0},
                          {1.5, 1.5},
                          {2.0, 2.0},
                          {100.0, kLargestDeviceScale}};
    for (const Case& c : cases) {
        EXPECT_EQ(usableDeviceScale(c.ratio), c.scale) << c.ratio;
    }
    EXPECT_EQ(deviceScaleOfDpi(96), 1.0);
    EXPECT_EQ(deviceScaleOfDpi(120), 1.25);
    EXPECT_EQ(deviceScaleOfDpi(144), 1.5);
    EXPECT_EQ(deviceScaleOfDpi(192), 2.0);
    EXPECT_EQ(deviceScaleOfDpi(0), 1.0);
}

TEST(DeviceScale, LogicalRectanglesTileTheDeviceAndEveryDevicePixelMapsBack) {
    for (const double scale : kScales) {
        std::int32_t expectedLeft = 0;
        for (std::int32_t x = 0; x < 300; ++x) {
            const DeviceRect block = deviceRect(x, x, 1, 1, scale);
            // No gap and no overlap between neighbours, and no empty block.
            ASSERT_EQ(block.x, expectedLeft) << scale << " " << x;
            ASSERT_GE(block.width, 1) << scale << " " << x;
            expectedLeft = block.x + block.width;
            for (std::int32_t d = block.x; d < block.x + block.width; ++d) {
                ASSERT_EQ(logicalCoordinate(d, scale), x) << scale << " device " << d;
            }
        }
    }
}

TEST(DeviceScale, DeviceRectanglesOfLogicalOnes) {
    struct Case {
        std::int32_t x, y, width, height;
        double scale;
        DeviceRect device;
    };
    const Case cases[] = {
        {0, 0, 1040, 640, 1.0, {0, 0, 1040, 640}},
        {0, 0, 1040, 640, 2.0, {0, 0, 2080, 1280}},
        {0, 0, 1040, 640, 1.5, {0, 0, 1560, 960}},
        {1, 3, 3, 1, 1.5, {2, 5, 4, 1}},  // edges 1.5 -> 2, 4.5 -> 5, 6 and 6
        {-4, -2, 2, 2, 2.0, {-8, -4, 4, 4}},
        {10, 10, 0, -5, 2.0, {20, 20, 0, 0}},  // empty stays empty
        // Far edges beyond int32 are held at its limit, never wrapped.
        {std::numeric_limits<std::int32_t>::max() - 1,
         0,
         100,
         1,
         2.0,
         {std::numeric_limits<std::int32_t>::max(), 0, 0, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deviceRect(c.x, c.y, c.width, c.height, c.scale), c.device)
            << c.x << "," << c.y << " " << c.width << "x" << c.height << " at " << c.scale;
    }
    EXPECT_EQ(logicalLength(105, 1.5), 70);
    EXPECT_EQ(logicalLength(21, 2.0), 11);
    EXPECT_EQ(logicalLength(15, 1.0), 15);
}

TEST(DeviceScale, ARegionAtDevicePixelsHitsWhereTheLogicalOneDoes) {
    SpanRegion logical = SpanRegion::rectangle({0, 0, 40, 30});
    logical.xorRectangle({5, 5, 12, 9});   // a hole
    logical.xorRectangle({30, 0, 40, 3});  // a cut corner
    logical.xorRectangle({0, 29, 1, 30});  // a single pixel
    for (const double scale : kScales) {
        const SpanRegion device = deviceRegion(logical, scale);
        const std::int32_t width = deviceCoordinate(40, scale);
        const std::int32_t height = deviceCoordinate(30, scale);
        for (std::int32_t y = -1; y <= height; ++y) {
            for (std::int32_t x = -1; x <= width; ++x) {
                ASSERT_EQ(device.contains(x, y), logical.contains(logicalCoordinate(x, scale),
                                                                  logicalCoordinate(y, scale)))
                    << "at " << scale << ": " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(deviceRegion(logical, 1.0), logical);
}

TEST(DeviceScale, DoubledImagesAreTakenAboveOneAndScaledSmoothlyOtherwise) {
    struct Case {
        double scale;
        std::optional<ImageSize> doubled;
        ScaledImagePlan plan;
    };
    const ImageSize logical{1040, 640};
    const ImageSize doubled{2080, 1280};
    const Case cases[] = {
        {1.0, doubled, {ImageSource::Logical, false, 1040, 640}},
        {1.0, std::nullopt, {ImageSource::Logical, false, 1040, 640}},
        {2.0, doubled, {ImageSource::Doubled, false, 2080, 1280}},
        {1.5, doubled, {ImageSource::Doubled, true, 1560, 960}},
        {1.25, doubled, {ImageSource::Doubled, true, 1300, 800}},
        {3.0, doubled, {ImageSource::Doubled, true, 3120, 1920}},
        {2.0, std::nullopt, {ImageSource::Logical, true, 2080, 1280}},
        {1.5, std::nullopt, {ImageSource::Logical, true, 1560, 960}},
        // A file of odd size is no double of anything: the image is enlarged.
        {2.0, ImageSize{2081, 1280}, {ImageSource::Logical, true, 2080, 1280}},
        {2.0, ImageSize{0, 0}, {ImageSource::Logical, true, 2080, 1280}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(planScaledImage(c.scale, c.doubled, logical), c.plan)
            << c.scale << " " << (c.doubled ? c.doubled->width : -1);
    }
    EXPECT_EQ(doubledImageName("main_normal.jpg"), "main_normal@2x.jpg");
    EXPECT_EQ(doubledImageName("advanced menu_mask.jpg"), "advanced menu_mask@2x.jpg");
    EXPECT_EQ(doubledImageName("noextension"), "noextension@2x");
}

DecodedImage twoColumns(std::int32_t width, std::int32_t height, std::uint32_t left,
                        std::uint32_t right) {
    DecodedImage image{width, height, {}};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            image.pixels.push_back(x < width / 2 ? left : right);
        }
    }
    return image;
}

TEST(DeviceScale, SmoothScalingBlendsEdgesAndKeepsFlatAreas) {
    const std::uint32_t black = opaquePixel(0, 0, 0);
    const std::uint32_t white = opaquePixel(255, 255, 255);
    const DecodedImage edge = twoColumns(8, 4, black, white);
    for (const double scale : {1.5, 2.0, 3.0}) {
        const std::int32_t width = deviceCoordinate(8, scale);
        const std::int32_t height = deviceCoordinate(4, scale);
        const DecodedImage scaled = resampleSmooth(edge, width, height);
        ASSERT_EQ(scaled.width, width);
        ASSERT_EQ(scaled.height, height);
        ASSERT_EQ(scaled.pixels.size(), static_cast<std::size_t>(width * height));
        // Far from the edge the colours stay exact; at it there is a shade
        // between them (an enlarged copy of pixels would have none); rows
        // are all alike and alpha stays opaque.
        bool blended = false;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = scaled.pixel(x, height / 2);
            EXPECT_EQ(pixel >> 24, 0xFFu);
            EXPECT_EQ(scaled.pixel(x, 0), pixel);
            blended = blended || (redOf(pixel) > 0 && redOf(pixel) < 255);
        }
        EXPECT_TRUE(blended) << scale;
        EXPECT_EQ(scaled.pixel(0, 0), black);
        EXPECT_EQ(scaled.pixel(width - 1, 0), white);
    }
    // Reduced, a flat image stays flat; the mean of an edge is kept.
    const DecodedImage flat =
        twoColumns(20, 10, opaquePixel(10, 200, 30), opaquePixel(10, 200, 30));
    for (const std::uint32_t pixel : resampleSmooth(flat, 15, 7).pixels) {
        ASSERT_EQ(pixel, opaquePixel(10, 200, 30));
    }
    const DecodedImage halved = resampleSmooth(twoColumns(4, 2, black, white), 2, 1);
    EXPECT_EQ(halved.pixel(0, 0), black);
    EXPECT_EQ(halved.pixel(1, 0), white);
    const DecodedImage oddHalved = resampleSmooth(twoColumns(4, 2, black, white), 3, 1);
    EXPECT_EQ(redOf(oddHalved.pixel(1, 0)), 128);
    // Nothing to scale, or nowhere to: an empty image.
    EXPECT_TRUE(resampleSmooth(DecodedImage{}, 4, 4).empty());
    EXPECT_TRUE(resampleSmooth(edge, 0, 4).empty());
    EXPECT_TRUE(resampleSmooth(DecodedImage{4, 4, {}}, 8, 8).empty());  // pixels missing
}

// Hands out images by file name, and counts the decodes.
struct FakeDecoder : ImageDecoder {
    std::map<fs::path, DecodedImage> files;
    mutable int decodes = 0;
    std::optional<DecodedImage> decodeFile(const fs::path& path) const override {
        ++decodes;
        const auto found = files.find(path);
        if (found == files.end()) {
            return std::nullopt;
        }
        return found->second;
    }
};

class ScaledSkinImages : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::path(::testing::TempDir()) /
                  ("scaled_skin_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The file exists (the cache looks at its time and size); the decoder
    // gives the image.
    void put(const std::string& name, DecodedImage image, const std::string& bytes = "x") {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        decoder_.files[folder_ / name] = std::move(image);
    }

    fs::path folder_;
    FakeDecoder decoder_;
};

DecodedImage plain(std::int32_t width, std::int32_t height, std::uint32_t colour) {
    return {width, height,
            std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), colour)};
}

TEST_F(ScaledSkinImages, TheDoubledFileServesAboveOneAndEachScaleIsMadeOnce) {
    const std::uint32_t grey = opaquePixel(100, 100, 100);
    const std::uint32_t sharp = opaquePixel(200, 10, 10);
    put("page.jpg", plain(10, 6, grey));
    put("page@2x.jpg", plain(20, 12, sharp));
    SkinImageCache images(decoder_, folder_);

    const DecodedImage& one = images.image("page.jpg");
    EXPECT_EQ(one.width, 10);
    EXPECT_EQ(one.pixel(0, 0), grey);
    const DecodedImage& two = images.image("page.jpg", 2.0);
    EXPECT_EQ(two.width, 20);
    EXPECT_EQ(two.height, 12);
    EXPECT_EQ(two.pixel(19, 11), sharp);
    const DecodedImage& oneAndHalf = images.image("page.jpg", 1.5);
    EXPECT_EQ(oneAndHalf.width, 15);
    EXPECT_EQ(oneAndHalf.height, 9);
    EXPECT_EQ(oneAndHalf.pixel(7, 4), sharp);

    // Cached per scale: asking again decodes nothing, and the images of the
    // other scales are still there.
    const int decodes = decoder_.decodes;
    const std::uint64_t loads = images.loads();
    EXPECT_EQ(&images.image("page.jpg", 2.0), &two);
    EXPECT_EQ(&images.image("page.jpg", 1.5), &oneAndHalf);
    EXPECT_EQ(&images.image("page.jpg"), &one);
    EXPECT_EQ(decoder_.decodes, decodes);
    EXPECT_EQ(images.loads(), loads);
    EXPECT_EQ(one.pixel(0, 0), grey);
}

TEST_F(ScaledSkinImages, ASkinWithoutDoubledFilesIsScaledSmoothly) {
    DecodedImage edge = plain(4, 2, opaquePixel(0, 0, 0));
    edge.pixels[2] = edge.pixels[3] = edge.pixels[6] = edge.pixels[7] = opaquePixel(255, 255, 255);
    put("page.jpg", edge);
    put("odd@2x.jpg", plain(7, 4, opaquePixel(1, 2, 3)));
    put("odd.jpg", plain(4, 2, opaquePixel(50, 50, 50)));
    SkinImageCache images(decoder_, folder_);

    const DecodedImage& two = images.image("page.jpg", 2.0);
    ASSERT_EQ(two.width, 8);
    ASSERT_EQ(two.height, 4);
    EXPECT_EQ(two.pixel(0, 0), opaquePixel(0, 0, 0));
    EXPECT_GT(redOf(two.pixel(3, 0)), 0);  // blended at the edge, not doubled
    EXPECT_LT(redOf(two.pixel(3, 0)), 255);
    // A "@2x" file that is no double (odd size) is left aside.
    EXPECT_EQ(images.image("odd.jpg", 2.0).pixel(0, 0), opaquePixel(50, 50, 50));
    // A missing image stays empty at every scale, even with a "@2x" file.
    put("gone@2x.jpg", plain(8, 4, opaquePixel(9, 9, 9)));
    EXPECT_TRUE(images.image("gone.jpg", 2.0).empty());
}

TEST_F(ScaledSkinImages, AChangedDoubledFileIsReadAgain) {
    put("page.jpg", plain(10, 6, opaquePixel(100, 100, 100)));
    SkinImageCache images(decoder_, folder_);
    EXPECT_EQ(images.image("page.jpg", 2.0).pixel(0, 0), opaquePixel(100, 100, 100));
    put("page@2x.jpg", plain(20, 12, opaquePixel(200, 10, 10)));
    EXPECT_EQ(images.image("page.jpg", 2.0).pixel(0, 0), opaquePixel(200, 10, 10));
    put("page@2x.jpg", plain(20, 12, opaquePixel(0, 0, 250)), "longer");
    EXPECT_EQ(images.image("page.jpg", 2.0).pixel(0, 0), opaquePixel(0, 0, 250));
    fs::remove(folder_ / "page@2x.jpg");
    EXPECT_EQ(images.image("page.jpg", 2.0).pixel(0, 0), opaquePixel(100, 100, 100));
}

TEST_F(ScaledSkinImages, WithinAFrameEachFileIsLookedAtOnceAndChangesShowInTheNext) {
    put("page.jpg", plain(10, 6, opaquePixel(100, 100, 100)));
    SkinImageCache images(decoder_, folder_);
    {
        const SkinImageCache::Frame frame(images);
        EXPECT_EQ(images.image("page.jpg", 2.0).pixel(0, 0), opaquePixel(100, 100, 100));
        put("page@2x.jpg", plain(20, 12, opaquePixel(200, 10, 10)));
        // Not looked at again in this frame: the reference stays the same image.
        EXPECT_EQ(images.image("page.jpg", 2.0).pixel(0, 0), opaquePixel(100, 100, 100));
        const SkinImageCache::Frame nested(images);
        EXPECT_EQ(images.image("page.jpg", 2.0).pixel(0, 0), opaquePixel(100, 100, 100));
    }
    const SkinImageCache::Frame next(images);
    EXPECT_EQ(images.image("page.jpg", 2.0).pixel(0, 0), opaquePixel(200, 10, 10));
    // A file first asked for in a frame is looked at then.
    put("other.jpg", plain(4, 4, opaquePixel(1, 2, 3)));
    EXPECT_EQ(images.image("other.jpg").pixel(0, 0), opaquePixel(1, 2, 3));
}

TEST_F(ScaledSkinImages, ImagesOfOtherScalesAndReleasedFilesAreForgotten) {
    put("page.jpg", plain(10, 6, opaquePixel(100, 100, 100)));
    put("page@2x.jpg", plain(20, 12, opaquePixel(200, 10, 10)));
    put("menu.jpg", plain(4, 4, opaquePixel(1, 2, 3)));
    SkinImageCache images(decoder_, folder_);
    images.image("page.jpg");
    images.image("page.jpg", 1.5);
    images.image("page.jpg", 2.0);
    images.image("menu.jpg", 2.0);

    images.keepOnlyScale(2.0);
    int decodes = decoder_.decodes;
    images.image("page.jpg", 2.0);
    images.image("menu.jpg", 2.0);
    EXPECT_EQ(decoder_.decodes, decodes);  // the scale kept
    EXPECT_EQ(images.image("page.jpg", 1.5).width, 15);
    EXPECT_GT(decoder_.decodes, decodes);  // made again

    images.release("page.jpg");
    decodes = decoder_.decodes;
    images.image("menu.jpg", 2.0);
    EXPECT_EQ(decoder_.decodes, decodes);
    EXPECT_EQ(images.image("page.jpg", 2.0).pixel(0, 0), opaquePixel(200, 10, 10));
    EXPECT_GT(decoder_.decodes, decodes);
}

TEST_F(ScaledSkinImages, BlocksHoldTheirAreasAtTheScaleAndFollowTheFile) {
    // Each column its own colour, so a block shows where it was cut.
    DecodedImage columns = plain(20, 12, 0);
    for (std::int32_t y = 0; y < 12; ++y) {
        for (std::int32_t x = 0; x < 20; ++x) {
            columns.pixels[static_cast<std::size_t>(y * 20 + x)] =
                opaquePixel(static_cast<std::uint8_t>(x), 0, 0);
        }
    }
    put("look.jpg", plain(10, 6, opaquePixel(1, 1, 1)));
    put("look@2x.jpg", columns);
    SkinImageCache images(decoder_, folder_);
    // The second area reaches past the image: its block is cut at the edge.
    const std::vector<WindowArea> areas{{2, 1, 3, 2}, {8, 4, 5, 5}};
    const SkinImageCache::Blocks& blocks = images.blocks("look.jpg", 2.0, areas);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].area, areas[0]);
    EXPECT_EQ(blocks[0].image.width, 6);
    EXPECT_EQ(blocks[0].image.height, 4);
    EXPECT_EQ(blocks[0].image.pixel(0, 0), opaquePixel(4, 0, 0));
    EXPECT_EQ(blocks[0].image.pixel(5, 3), opaquePixel(9, 0, 0));
    EXPECT_EQ(blocks[1].image.width, 4);
    EXPECT_EQ(blocks[1].image.height, 4);
    EXPECT_EQ(blocks[1].image.pixel(3, 0), opaquePixel(19, 0, 0));

    // Kept while nothing changes; made again for other areas or a changed file.
    const int decodes = decoder_.decodes;
    EXPECT_EQ(&images.blocks("look.jpg", 2.0, areas), &blocks);
    EXPECT_EQ(decoder_.decodes, decodes);
    EXPECT_EQ(images.blocks("look.jpg", 2.0, {{0, 0, 1, 1}}).at(0).image.pixel(1, 1),
              opaquePixel(1, 0, 0));
    put("look@2x.jpg", plain(20, 12, opaquePixel(0, 0, 250)), "longer");
    EXPECT_EQ(images.blocks("look.jpg", 2.0, {{0, 0, 1, 1}}).at(0).image.pixel(0, 0),
              opaquePixel(0, 0, 250));
    // A missing file has no blocks.
    fs::remove(folder_ / "look.jpg");
    EXPECT_TRUE(images.blocks("look.jpg", 2.0, areas).empty());
}

}  // namespace
}  // namespace tarvik
