// The platform's JPEG decoder (libjpeg-turbo on Linux, WIC on Windows) on the
// shipped skin images and on files it must refuse.
#include "platform/image_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

fs::path shippedSkins() {
    const char* source = std::getenv("TARVIK_SOURCE_DIR");
    return fs::path(source ? source : ".") / "skins";
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

struct SamplePoint {
    int x, y;
    int red, green, blue;
};

struct ShippedImage {
    const char* file;
    int width, height;
    std::vector<SamplePoint> samples;
};

// Sample colours read once with the libjpeg-turbo decoder of the Linux build
// (decodeFile, then pixel(x, y)), mostly from flat areas. Decoders may round
// the inverse transform and the chroma upsampling differently, so each channel
// may differ by a few steps.
constexpr int kTolerance = 8;
const ShippedImage kShippedImages[] = {
    {"main_normal.jpg",
     1040,
     640,
     {{0, 0, 0x09, 0x0c, 0x11},
      {10, 10, 0x1c, 0x1f, 0x28},
      {430, 168, 60, 68, 79},
      {512, 353, 51, 54, 61},
      {1039, 639, 0x09, 0x0d, 0x10}}},
    {"color_over_red.jpg", 1040, 640, {{0, 0, 9, 12, 17}, {922, 612, 105, 25, 36}}},
    {"main_mask.jpg",
     1040,
     640,
     {{0, 0, 255, 255, 255}, {520, 320, 0, 0, 0}, {1039, 639, 255, 255, 255}}},
};

TEST(ImageDecoder, ShippedSkinImagesDecodeToTheirSizeAndColours) {
    const auto decoder = createImageDecoder();
    for (const ShippedImage& shipped : kShippedImages) {
        SCOPED_TRACE(shipped.file);
        const auto image = decoder->decodeFile(shippedSkins() / shipped.file);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, shipped.width);
        EXPECT_EQ(image->height, shipped.height);
        ASSERT_EQ(image->pixels.size(), std::size_t(shipped.width) * std::size_t(shipped.height));
        for (const SamplePoint& sample : shipped.samples) {
            const std::uint32_t pixel = image->pixel(sample.x, sample.y);
            SCOPED_TRACE(std::to_string(sample.x) + "," + std::to_string(sample.y));
            EXPECT_EQ(pixel >> 24, 0xFFu);
            EXPECT_NEAR(redOf(pixel), sample.red, kTolerance);
            EXPECT_NEAR(greenOf(pixel), sample.green, kTolerance);
            EXPECT_NEAR(blueOf(pixel), sample.blue, kTolerance);
        }
    }
}

TEST(ImageDecoder, EveryPixelIsOpaque) {
    const auto image = createImageDecoder()->decodeFile(shippedSkins() / "dpi_slider.jpg");
    ASSERT_TRUE(image.has_value());
    ASSERT_FALSE(image->empty());
    for (const std::uint32_t pixel : image->pixels) {
        ASSERT_EQ(pixel >> 24, 0xFFu);
    }
}

// A 1 x 1 white bitmap file: an image, but not a JPEG.
std::string tinyBitmap() {
    const unsigned char bytes[] = {
        'B',  'M',  58,   0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                     // file header
        40,   0,    0,    0, 1, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header
        4,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  //
        0xFF, 0xFF, 0xFF, 0};                                                   // the pixel
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(ImageDecoder, FilesThatAreNotReadableJpegsGiveNothing) {
    const TempFolder folder;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.jpg", ""},
        {"text.jpg", "[Config1]\nDPI_LEVEL=2\n"},
        {"bitmap.jpg", tinyBitmap()},
        {"broken.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(64, 'x')},
    };
    const auto decoder = createImageDecoder();
    for (const auto& file : cases) {
        writeFile(folder.path() / file.name, file.bytes);
        EXPECT_FALSE(decoder->decodeFile(folder.path() / file.name).has_value()) << file.name;
    }
    EXPECT_FALSE(decoder->decodeFile(folder.path() / "missing.jpg").has_value());
    EXPECT_FALSE(decoder->decodeFile(folder.path()).has_value()) << "a folder";
}

}  // namespace
}  // namespace tarvik
