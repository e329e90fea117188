// Decoding of the skin's JPEG images into plain pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace tarvik {

// Pixels in rows from the top, each 0xAARRGGBB with alpha 255: in memory the
// B, G, R, A byte order of a 32-bit Windows DIB and of QImage::Format_RGB32.
struct DecodedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint32_t pixel(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

constexpr std::uint8_t redOf(std::uint32_t pixel) {
    return (pixel >> 16) & 0xFF;
}
constexpr std::uint8_t greenOf(std::uint32_t pixel) {
    return (pixel >> 8) & 0xFF;
}
constexpr std::uint8_t blueOf(std::uint32_t pixel) {
    return pixel & 0xFF;
}
constexpr std::uint32_t opaquePixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return 0xFF000000u | (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
}

// What a decoder accepts, on every platform. Skin images are about 1040 x 640
// (0.7 M pixels), a high-DPI skin's twice that (2080 x 1280, 2.7 M); these lie
// far above, yet keep one hostile file from costing more than a few hundred
// MB: the file is read whole (at most 32 MiB), the decoded pixels take 4 bytes
// each (at most 64 MiB), and a progressive JPEG keeps its coefficients while
// it decodes, up to 8 bytes a pixel (128 MiB). A file beyond them is refused
// before anything is allocated for its pixels.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 24;  // 4096 x 4096
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{32} << 20;

class ImageDecoder {
  public:
    virtual ~ImageDecoder() = default;
    // The decoded file, or nothing when it is missing, unreadable, not an
    // image this decoder understands, or beyond the limits above.
    virtual std::optional<DecodedImage> decodeFile(const std::filesystem::path& path) const = 0;
};

// The platform's decoder (libjpeg-turbo on Linux, WIC on Windows).
std::unique_ptr<ImageDecoder> createImageDecoder();

}  // namespace tarvik
