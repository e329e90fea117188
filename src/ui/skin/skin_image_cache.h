// Decoded skin images kept between paints. An image is decoded again only
// when its file changed (another modification time or size), so a skin
// edited while the program runs shows at the next paint. A missing or
// undecodable file gives an empty image, which draws nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/image_decoder.h"

namespace tarvik {

class SkinImageCache {
  public:
    SkinImageCache(const ImageDecoder& decoder, std::filesystem::path skinsFolder);

    // The image of that file in the skin folder, current as of this call. The
    // reference stays valid until the same file is asked for again.
    const DecodedImage& image(std::string_view fileName);
    // How many times a file was decoded (or found missing) so far.
    std::uint64_t loads() const { return loads_; }

  private:
    struct FileStamp {
        bool exists = false;
        std::filesystem::file_time_type modified{};
        std::uintmax_t size = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Cached {
        FileStamp stamp;
        DecodedImage image;
    };

    static FileStamp stampOf(const std::filesystem::path& file);

    const ImageDecoder& decoder_;
    std::filesystem::path skinsFolder_;
    std::map<std::string, Cached, std::less<>> images_;
    std::uint64_t loads_ = 0;
};

}  // namespace tarvik
