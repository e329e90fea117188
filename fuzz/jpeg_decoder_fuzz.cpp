// Any bytes as a skin image file, decoded by the platform's decoder: an image
// that comes out has its size's pixels, within the decoders' limits, all
// opaque. The fuzzer's memory limit catches a decoder that allocates for a
// frame it then refuses.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/image_decoder.h"

using namespace tarvik;
namespace fs = std::filesystem;

namespace {

// The file each input is written to; removed when the run ends.
class ImageFile {
  public:
    ImageFile()
        : path_(fs::temp_directory_path() /
                ("tarvik-jpeg-fuzz-" + std::to_string(getpid()) + ".jpg")) {}
    ~ImageFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto decoder = createImageDecoder();
    static const ImageFile file;
    std::ofstream(file.path(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto image = decoder->decodeFile(file.path());
    if (!image) {
        return 0;
    }
    const std::uint64_t pixels = std::uint64_t(image->width) * std::uint64_t(image->height);
    if (image->empty() || pixels > kMaxImagePixels || image->pixels.size() != pixels) {
        std::abort();
    }
    for (const std::uint32_t pixel : image->pixels) {
        if (pixel >> 24 != 0xFF) {
            std::abort();
        }
    }
    return 0;
}
