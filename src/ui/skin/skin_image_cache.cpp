#include "ui/skin/skin_image_cache.h"

#include <system_error>
#include <utility>

#include "ui/skin/device_scale.h"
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

namespace {

// A decoder that gives fewer pixels than its size promises would have every
// copy read past them: such an image is taken as undecodable.
DecodedImage checked(DecodedImage image) {
    if (!image.empty() && image.pixels.size() != static_cast<std::size_t>(image.width) *
                                                     static_cast<std::size_t>(image.height)) {
        return DecodedImage{};
    }
    return image;
}

}  // namespace

DecodedImage SkinImageCache::load(std::string_view fileName, double scale,
                                  const FileStamp& doubledStamp) {
    if (scale == 1.0) {
        return checked(LoadSkinImage(decoder_, skinsFolder_, fileName));
    }
    std::optional<ImageSize> doubledSize;
    DecodedImage doubled;
    if (doubledStamp.exists) {
        doubled = checked(LoadSkinImage(decoder_, skinsFolder_, doubledImageName(fileName)));
        if (!doubled.empty()) {
            doubledSize = ImageSize{doubled.width, doubled.height};
        }
    }
    DecodedImage logical;
    if (planScaledImage(scale, doubledSize, {}).source == ImageSource::Logical) {
        // The image at a scale of 1, as cached if it is current; decoded for
        // this only, and not kept, if not.
        const auto file = images_.find(fileName);
        const auto atOne =
            file == images_.end() ? std::map<double, Cached>::iterator{} : file->second.find(1.0);
        if (file != images_.end() && atOne != file->second.end() &&
            atOne->second.stamp == stampOf(skinImagePath(skinsFolder_, fileName))) {
            logical = atOne->second.image;
        } else {
            logical = checked(LoadSkinImage(decoder_, skinsFolder_, fileName));
        }
    }
    const ScaledImagePlan plan =
        planScaledImage(scale, doubledSize, {logical.width, logical.height});
    DecodedImage& from = plan.source == ImageSource::Doubled ? doubled : logical;
    if (!plan.resample) {
        return std::move(from);
    }
    return resampleSmooth(from, plan.width, plan.height);
}

const DecodedImage& SkinImageCache::image(std::string_view fileName, double scale) {
    auto file = images_.find(fileName);
    if (openFrames_ > 0 && file != images_.end()) {
        const auto found = file->second.find(scale);
        if (found != file->second.end() && found->second.checkedInFrame == frame_) {
            return found->second.image;
        }
    }
    const FileStamp stamp = stampOf(skinImagePath(skinsFolder_, fileName));
    const FileStamp doubledStamp =
        scale == 1.0 ? FileStamp{}
                     : stampOf(skinImagePath(skinsFolder_, doubledImageName(fileName)));
    if (file == images_.end()) {
        file = images_.emplace(std::string(fileName), std::map<double, Cached>{}).first;
    }
    auto found = file->second.find(scale);
    const std::uint64_t checkedInFrame = openFrames_ > 0 ? frame_ : 0;
    if (found != file->second.end() && found->second.stamp == stamp &&
        found->second.doubledStamp == doubledStamp) {
        found->second.checkedInFrame = checkedInFrame;
        return found->second.image;
    }
    DecodedImage loaded = stamp.exists ? load(fileName, scale, doubledStamp) : DecodedImage{};
    Cached& cached = file->second[scale];
    cached.stamp = stamp;
    cached.doubledStamp = doubledStamp;
    cached.image = std::move(loaded);
    cached.checkedInFrame = checkedInFrame;
    ++loads_;
    return cached.image;
}

void SkinImageCache::keepOnlyScale(double scale) {
    for (auto& [name, scales] : images_) {
        std::erase_if(scales, [scale](const auto& entry) { return entry.first != scale; });
    }
}

void SkinImageCache::release(std::string_view fileName) {
    if (const auto file = images_.find(fileName); file != images_.end()) {
        images_.erase(file);
    }
}

}  // namespace tarvik
