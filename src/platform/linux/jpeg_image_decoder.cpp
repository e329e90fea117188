// ImageDecoder on libjpeg-turbo.
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <string>

#include <jpeglib.h>

#include "platform/image_decoder.h"

namespace tarvik {

namespace {

// What libjpeg may take for the whole-image buffers it decodes into (a
// progressive JPEG's coefficients: two bytes each, 64 per 8 x 8 block, up to
// four components, so 8 bytes a pixel), with room for the blocks that pad the
// image to whole MCUs. Beyond it libjpeg fails instead of allocating.
constexpr std::uint64_t kMaxWorkBytes = kMaxImagePixels * 8 + (std::uint64_t{32} << 20);

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void exitWithJump(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

// Only plain data lives across setjmp here; libjpeg's error exit jumps back
// into this function, so it must own no object with a destructor.
bool decodeInto(const unsigned char* data, unsigned long size, DecodedImage& image,
                std::vector<unsigned char>& row) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = exitWithJump;
    errors.base.output_message = ignoreMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The size is known from the frame header; jpeg_start_decompress already
    // allocates for the whole image (and, for a progressive JPEG, reads every
    // scan into it), so an oversized frame is refused before it.
    const std::uint64_t framePixels = std::uint64_t{info.image_width} * info.image_height;
    if (framePixels == 0 || framePixels > kMaxImagePixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.mem->max_memory_to_use = static_cast<long>(kMaxWorkBytes);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const std::uint64_t pixels = std::uint64_t{info.output_width} * info.output_height;
    if (info.output_width == 0 || info.output_height == 0 || pixels > kMaxImagePixels ||
        info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    image.width = static_cast<std::int32_t>(info.output_width);
    image.height = static_cast<std::int32_t>(info.output_height);
    image.pixels.resize(static_cast<std::size_t>(pixels));
    row.resize(std::size_t{info.output_width} * 4);
    while (info.output_scanline < info.output_height) {
        const std::size_t y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        std::uint32_t* out = image.pixels.data() + y * info.output_width;
        for (std::size_t x = 0; x < info.output_width; ++x) {
            const unsigned char* p = row.data() + 4 * x;
            if (cmyk) {
                // Adobe writes CMYK inverted: 255 is no ink.
                const unsigned k = p[3];
                out[x] = opaquePixel(static_cast<std::uint8_t>(p[0] * k / 255),
                                     static_cast<std::uint8_t>(p[1] * k / 255),
                                     static_cast<std::uint8_t>(p[2] * k / 255));
            } else {
                out[x] = opaquePixel(p[2], p[1], p[0]);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The file's bytes, or nothing when it cannot be read or is larger than any
// image we decode. Reading a folder throws from inside the stream buffer,
// whatever the stream's exception mask.
std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxImageFileBytes) {
        return std::nullopt;
    }
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            return std::nullopt;
        }
        // Read up to the limit only: the file may have grown since its size was taken.
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(size));
        char chunk[64 * 1024];
        while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
            const auto count = static_cast<std::size_t>(file.gcount());
            if (bytes.size() + count > kMaxImageFileBytes) {
                return std::nullopt;
            }
            bytes.append(chunk, count);
        }
        if (file.bad()) {
            return std::nullopt;
        }
        return bytes;
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
}

class JpegImageDecoder final : public ImageDecoder {
  public:
    std::optional<DecodedImage> decodeFile(const std::filesystem::path& path) const override {
        const std::optional<std::string> bytes = readWholeFile(path);
        if (!bytes || bytes->empty()) {
            return std::nullopt;
        }
        DecodedImage image;
        std::vector<unsigned char> row;
        if (!decodeInto(reinterpret_cast<const unsigned char*>(bytes->data()),
                        static_cast<unsigned long>(bytes->size()), image, row)) {
            return std::nullopt;
        }
        return image;
    }
};

}  // namespace

std::unique_ptr<ImageDecoder> createImageDecoder() {
    return std::make_unique<JpegImageDecoder>();
}

}  // namespace tarvik
