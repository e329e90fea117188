// The platform's JPEG decoder (libjpeg-turbo on Linux, WIC on Windows) on the
// shipped skin images and on files it must refuse.
#include "platform/image_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// A real progressive JPEG (three components, no subsampling) of that size,
// built here so that any frame size can be had: one scan of DC coefficients,
// all zero, so every pixel is mid-grey. Without `complete` the scan stops
// after its first byte, as a hostile file that only claims a size would.
std::string progressiveJpeg(std::uint16_t width, std::uint16_t height, bool complete) {
    std::string bytes("\xFF\xD8", 2);
    const auto marker = [&](unsigned char code, const std::string& body) {
        const std::size_t length = body.size() + 2;
        bytes += {'\xFF', static_cast<char>(code), static_cast<char>(length >> 8),
                  static_cast<char>(length & 0xFF)};
        bytes += body;
    };
    marker(0xDB, std::string(1, '\0') + std::string(64, '\1'));  // quantisation table 0
    std::string frame = {8,
                         static_cast<char>(height >> 8),
                         static_cast<char>(height & 0xFF),
                         static_cast<char>(width >> 8),
                         static_cast<char>(width & 0xFF),
                         3};
    std::string scan(1, 3);
    for (char component = 1; component <= 3; ++component) {
        frame += {component, 0x11, 0};
        scan += {component, 0};
    }
    marker(0xC2, frame);  // progressive start of frame
    // DC table 0: the one code "0" for difference category 0.
    marker(0xC4, std::string(1, '\0') + '\1' + std::string(15, '\0') + '\0');
    marker(0xDA, scan + std::string(3, '\0'));  // DC first scan: Ss 0, Se 0, Ah 0, Al 0
    const std::size_t blocks = std::size_t{(width + 7u) / 8u} * ((height + 7u) / 8u) * 3;
    bytes += std::string(complete ? (blocks + 7) / 8 : 1, '\0');
    bytes += "\xFF\xD9";
    return bytes;
}

TEST(ImageDecoder, ProgressiveJpegsUpToTheLimitDecode) {
    const TempFolder folder;
    const auto decoder = createImageDecoder();
    // A skin image, a high-DPI one, and the largest square frame taken.
    for (const auto& [width, height] : {std::pair{16, 16}, {2080, 1280}, {4096, 4096}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const fs::path file = folder.path() / "progressive.jpg";
        writeFile(file, progressiveJpeg(static_cast<std::uint16_t>(width),
                                        static_cast<std::uint16_t>(height), true));
        const auto image = decoder->decodeFile(file);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, width);
        EXPECT_EQ(image->height, height);
        const std::uint32_t pixel = image->pixel(width - 1, height - 1);
        EXPECT_NEAR(redOf(pixel), 128, kTolerance);
        EXPECT_NEAR(greenOf(pixel), 128, kTolerance);
        EXPECT_NEAR(blueOf(pixel), 128, kTolerance);
    }
}

#if defined(__linux__)
std::uint64_t statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    std::uint64_t kib = 0;
    while (status >> name) {
        if (name == field && status >> kib) {
            return kib * 1024;
        }
    }
    return 0;
}

struct ChildDecode {
    bool decoded = true;
    std::uint64_t growth = 0;  // how far the address space grew while decoding
};

// Decodes in a child process whose address space may grow by at most 1 GiB,
// so that a decoder which sets up buffers for a claimed frame cannot take the
// machine's memory. The growth of the address space shows such buffers even
// when they are never touched, or when their allocation fails at the limit.
std::optional<ChildDecode> decodeInChild(const fs::path& file) {
    int results[2];
    if (::pipe(results) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(results[0]);
        const std::uint64_t before = statusBytes("VmSize:");
        const rlimit limit{before + (std::uint64_t{1} << 30), before + (std::uint64_t{1} << 30)};
        ::setrlimit(RLIMIT_AS, &limit);
        ChildDecode result;
        result.decoded = createImageDecoder()->decodeFile(file).has_value();
        result.growth = statusBytes("VmPeak:") - before;
        const bool written = ::write(results[1], &result, sizeof result) == sizeof result;
        ::_exit(written ? 0 : 1);
    }
    ::close(results[1]);
    ChildDecode result;
    const bool read = child > 0 && ::read(results[0], &result, sizeof result) == sizeof result;
    ::close(results[0]);
    int status = 0;
    const bool ended = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                       WEXITSTATUS(status) == 0;
    return read && ended ? std::optional(result) : std::nullopt;
}
#endif

TEST(ImageDecoder, FramesBeyondTheLimitAreRefusedBeforeTheirPixelsAreAllocated) {
    const TempFolder folder;
    // A few hundred bytes each, claiming 16.8 M to 3.6 G pixels.
    for (const auto& [width, height] :
         {std::pair{4097, 4096}, {20000, 20000}, {60000, 60000}, {65500, 257}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const fs::path file = folder.path() / "claims.jpg";
        writeFile(file, progressiveJpeg(static_cast<std::uint16_t>(width),
                                        static_cast<std::uint16_t>(height), false));
#if defined(__linux__)
        const auto result = decodeInChild(file);
        ASSERT_TRUE(result.has_value()) << "the decoding child failed";
        EXPECT_FALSE(result->decoded);
        EXPECT_LT(result->growth, std::uint64_t{64} << 20);
#else
        EXPECT_FALSE(createImageDecoder()->decodeFile(file).has_value());
#endif
    }
}

TEST(ImageDecoder, FilesLargerThanTheLimitAreNotRead) {
    const TempFolder folder;
    const auto decoder = createImageDecoder();
    const fs::path file = folder.path() / "padded.jpg";
    writeFile(file, progressiveJpeg(16, 16, true));
    // What follows the end of the image is never looked at; only the size counts.
    fs::resize_file(file, kMaxImageFileBytes);
    EXPECT_TRUE(decoder->decodeFile(file).has_value());
    fs::resize_file(file, kMaxImageFileBytes + 1);
    EXPECT_FALSE(decoder->decodeFile(file).has_value());
}

}  // namespace
}  // namespace tarvik
