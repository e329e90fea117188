// Decoded skin images kept between paints. An image is decoded again only
// when its file changed (another modification time or size), so a skin
// edited while the program runs shows at the next paint. A missing or
// undecodable file gives an empty image, which draws nothing.
//
// Each image is also kept at the scales the window draws at (device pixels,
// see device_scale.h): made from its "@2x" file where the skin has one, else
// scaled smoothly, once per scale and file change, so a paint at any scale
// only copies.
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
    const DecodedImage& image(std::string_view fileName) { return image(fileName, 1.0); }
    // The image at a scale: its device pixels, for a canvas of that scale.
    // A scale of 1 gives the image itself.
    const DecodedImage& image(std::string_view fileName, double scale);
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
        FileStamp doubledStamp;  // of the "@2x" file; scales above 1 only
        DecodedImage image;
    };

    static FileStamp stampOf(const std::filesystem::path& file);
    DecodedImage load(std::string_view fileName, double scale, const FileStamp& doubledStamp);

    const ImageDecoder& decoder_;
    std::filesystem::path skinsFolder_;
    // By file name, then by scale.
    std::map<std::string, std::map<double, Cached>, std::less<>> images_;
    std::uint64_t loads_ = 0;
};

}  // namespace tarvik
