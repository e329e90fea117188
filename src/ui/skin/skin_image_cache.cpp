#include "ui/skin/skin_image_cache.h"

#include <algorithm>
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
        if (file != images_.end() && atOne != file->second.end() && atOne->second.hasImage &&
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

SkinImageCache::Cached& SkinImageCache::current(std::string_view fileName, double scale) {
    auto file = images_.find(fileName);
    if (file == images_.end()) {
        file = images_.emplace(std::string(fileName), std::map<double, Cached>{}).first;
    }
    Cached& cached = file->second[scale];
    const std::uint64_t frame = openFrames_ > 0 ? frame_ : 0;
    if (frame != 0 && cached.checkedInFrame == frame) {
        return cached;
    }
    const FileStamp stamp = stampOf(skinImagePath(skinsFolder_, fileName));
    const FileStamp doubledStamp =
        scale == 1.0 ? FileStamp{}
                     : stampOf(skinImagePath(skinsFolder_, doubledImageName(fileName)));
    if (cached.stamp != stamp || cached.doubledStamp != doubledStamp ||
        (!cached.hasImage && !cached.hasBlocks)) {
        cached = Cached{};
        cached.stamp = stamp;
        cached.doubledStamp = doubledStamp;
    }
    cached.checkedInFrame = frame;
    return cached;
}

const DecodedImage& SkinImageCache::image(std::string_view fileName, double scale) {
    Cached& cached = current(fileName, scale);
    if (!cached.hasImage) {
        cached.image =
            cached.stamp.exists ? load(fileName, scale, cached.doubledStamp) : DecodedImage{};
        cached.hasImage = true;
        ++loads_;
    }
    return cached.image;
}

namespace {

// The device pixels of `area` in `image`, as far as it reaches.
DecodedImage cut(const DecodedImage& image, const WindowArea& area, double scale) {
    const DeviceRect rect = deviceRect(area.x, area.y, area.width, area.height, scale);
    DecodedImage part;
    part.width = std::max(0, std::min(rect.x + rect.width, image.width) - rect.x);
    part.height = std::max(0, std::min(rect.y + rect.height, image.height) - rect.y);
    if (rect.x < 0 || rect.y < 0 || part.width == 0 || part.height == 0) {
        return {};
    }
    part.pixels.reserve(static_cast<std::size_t>(part.width) * part.height);
    for (std::int32_t y = rect.y; y < rect.y + part.height; ++y) {
        const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
        part.pixels.insert(part.pixels.end(), row + rect.x, row + rect.x + part.width);
    }
    return part;
}

}  // namespace

const SkinImageCache::Blocks& SkinImageCache::blocks(std::string_view fileName, double scale,
                                                     const std::vector<WindowArea>& areas) {
    Cached& cached = current(fileName, scale);
    if (!cached.hasBlocks || cached.blockAreas != areas) {
        // The whole image only while its parts are cut out.
        const DecodedImage whole =
            cached.stamp.exists ? load(fileName, scale, cached.doubledStamp) : DecodedImage{};
        cached.blocks.clear();
        if (!whole.empty()) {
            for (const WindowArea& area : areas) {
                cached.blocks.push_back({area, cut(whole, area, scale)});
            }
        }
        cached.blockAreas = areas;
        cached.hasBlocks = true;
        ++loads_;
    }
    return cached.blocks;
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
