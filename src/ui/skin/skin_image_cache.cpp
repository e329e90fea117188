#include "ui/skin/skin_image_cache.h"

#include <system_error>
#include <utility>

#include "ui/skin/skin_files.h"
#include "ui/skin/window_shape.h"

namespace tarvik {

SkinImageCache::SkinImageCache(const ImageDecoder& decoder, std::filesystem::path skinsFolder)
    : decoder_(decoder), skinsFolder_(std::move(skinsFolder)) {}

SkinImageCache::FileStamp SkinImageCache::stampOf(const std::filesystem::path& file) {
    std::error_code error;
    FileStamp stamp;
    if (!std::filesystem::is_regular_file(file, error)) {
        return stamp;
    }
    stamp.modified = std::filesystem::last_write_time(file, error);
    if (error) {
        return stamp;
    }
    stamp.size = std::filesystem::file_size(file, error);
    if (error) {
        return stamp;
    }
    stamp.exists = true;
    return stamp;
}

const DecodedImage& SkinImageCache::image(std::string_view fileName) {
    const FileStamp stamp = stampOf(skinImagePath(skinsFolder_, fileName));
    auto found = images_.find(fileName);
    if (found != images_.end() && found->second.stamp == stamp) {
        return found->second.image;
    }
    if (found == images_.end()) {
        found = images_.emplace(std::string(fileName), Cached{}).first;
    }
    found->second.stamp = stamp;
    found->second.image =
        stamp.exists ? LoadSkinImage(decoder_, skinsFolder_, fileName) : DecodedImage{};
    // A decoder that gives fewer pixels than its size promises would have
    // every copy read past them: such an image is taken as undecodable.
    const DecodedImage& decoded = found->second.image;
    if (!decoded.empty() && decoded.pixels.size() != static_cast<std::size_t>(decoded.width) *
                                                         static_cast<std::size_t>(decoded.height)) {
        found->second.image = DecodedImage{};
    }
    ++loads_;
    return found->second.image;
}

}  // namespace tarvik
