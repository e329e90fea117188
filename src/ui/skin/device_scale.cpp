#include "ui/skin/device_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tarvik {

namespace {

std::int32_t clampedToInt32(double value) {
    constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
    constexpr double kSmallest = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::clamp(value, kSmallest, kLargest));
}

// The source pixels that make one destination pixel along one axis.
struct Contribution {
    std::int32_t first = 0;
    std::vector<float> weights;
};

// Reducing, each destination pixel is the mean of the source area it covers
// (parts of pixels by their share); enlarging, a linear blend of the two
// nearest source pixels.
std::vector<Contribution> contributions(std::int32_t sourceSize, std::int32_t destinationSize) {
    std::vector<Contribution> all(static_cast<std::size_t>(destinationSize));
    const double ratio = static_cast<double>(sourceSize) / destinationSize;
    for (std::int32_t i = 0; i < destinationSize; ++i) {
        Contribution& made = all[static_cast<std::size_t>(i)];
        double first = 0, last = 0;
        if (ratio > 1.0) {
            first = i * ratio;
            last = (i + 1) * ratio;
        } else {
            const double centre = (i + 0.5) * ratio - 0.5;
            first = std::floor(centre);
            last = first + 2;  // the two pixels either side of the centre
        }
        const auto from = std::clamp<std::int32_t>(static_cast<std::int32_t>(std::floor(first)), 0,
                                                   sourceSize - 1);
        const auto to = std::clamp<std::int32_t>(static_cast<std::int32_t>(std::ceil(last)),
                                                 from + 1, sourceSize);
        made.first = from;
        double sum = 0;
        for (std::int32_t j = from; j < to; ++j) {
            double weight = 0;
            if (ratio > 1.0) {
                weight = std::max(0.0, std::min<double>(j + 1, last) - std::max<double>(j, first));
            } else {
                weight = std::max(0.0, 1.0 - std::abs(j - ((i + 0.5) * ratio - 0.5)));
            }
            made.weights.push_back(static_cast<float>(weight));
            sum += weight;
        }
        if (sum <= 0) {
            // At the image's border the nearest pixel alone.
            made.weights.assign(made.weights.size(), 0.0f);
            made.weights[0] = 1.0f;
            continue;
        }
        for (float& weight : made.weights) {
            weight = static_cast<float>(weight / sum);
        }
    }
    return all;
}

std::uint32_t channelSum(const float (&sum)[4]) {
    std::uint32_t pixel = 0;
    for (int channel = 0; channel < 4; ++channel) {
        const auto value =
            static_cast<std::uint32_t>(std::clamp(sum[channel] + 0.5f, 0.0f, 255.0f));
        pixel |= value << (8 * channel);
    }
    return pixel;
}

void addWeighted(float (&sum)[4], std::uint32_t pixel, float weight) {
    for (int channel = 0; channel < 4; ++channel) {
        sum[channel] += weight * static_cast<float>((pixel >> (8 * channel)) & 0xFF);
    }
}

}  // namespace

double usableDeviceScale(double ratio) {
    if (!std::isfinite(ratio) || ratio < 1.0) {
        return 1.0;
    }
    return std::min(ratio, kLargestDeviceScale);
}

double deviceScaleOfDpi(std::int32_t dpi) {
    return usableDeviceScale(static_cast<double>(dpi) / kLogicalDpi);
}

std::int32_t deviceCoordinate(std::int32_t logical, double scale) {
    return clampedToInt32(std::floor(static_cast<double>(logical) * scale + 0.5));
}

std::int32_t logicalCoordinate(std::int32_t device, double scale) {
    // The logical x whose block [deviceCoordinate(x), deviceCoordinate(x + 1))
    // holds the device pixel.
    return clampedToInt32(std::ceil((static_cast<double>(device) + 0.5) / scale) - 1);
}

std::int32_t logicalLength(std::int32_t device, double scale) {
    return clampedToInt32(std::floor(static_cast<double>(device) / scale + 0.5));
}

DeviceRect deviceRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      double scale) {
    // 64-bit sums: a rectangle near the int32 limits must not wrap.
    const auto right = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{x} + std::max(width, 0), std::numeric_limits<std::int32_t>::max()));
    const auto bottom = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{y} + std::max(height, 0), std::numeric_limits<std::int32_t>::max()));
    const std::int32_t left = deviceCoordinate(x, scale);
    const std::int32_t top = deviceCoordinate(y, scale);
    return {left, top,
            static_cast<std::int32_t>(
                std::min<std::int64_t>(std::int64_t{deviceCoordinate(right, scale)} - left,
                                       std::numeric_limits<std::int32_t>::max())),
            static_cast<std::int32_t>(
                std::min<std::int64_t>(std::int64_t{deviceCoordinate(bottom, scale)} - top,
                                       std::numeric_limits<std::int32_t>::max()))};
}

SpanRegion deviceRegion(const SpanRegion& logical, double scale) {
    if (scale == 1.0) {
        return logical;
    }
    SpanRegion device;
    std::vector<PixelSpan> spans;
    for (const SpanBand& band : logical.bands()) {
        spans.clear();
        for (const PixelSpan& span : band.spans) {
            const PixelSpan scaled{deviceCoordinate(span.left, scale),
                                   deviceCoordinate(span.right, scale)};
            if (scaled.left < scaled.right) {
                spans.push_back(scaled);
            }
        }
        const std::int32_t top = deviceCoordinate(band.top, scale);
        const std::int32_t bottom = deviceCoordinate(band.bottom, scale);
        for (std::int32_t y = top; y < bottom; ++y) {
            device.appendRow(y, spans);
        }
    }
    return device;
}

ScaledImagePlan planScaledImage(double scale, std::optional<ImageSize> doubled, ImageSize logical) {
    ScaledImagePlan plan;
    const bool usableDouble = scale > 1.0 && doubled && doubled->width > 0 && doubled->height > 0 &&
                              doubled->width % 2 == 0 && doubled->height % 2 == 0;
    if (usableDouble) {
        plan.source = ImageSource::Doubled;
        logical = {doubled->width / 2, doubled->height / 2};
    }
    plan.width = deviceCoordinate(logical.width, scale);
    plan.height = deviceCoordinate(logical.height, scale);
    const ImageSize from = usableDouble ? *doubled : logical;
    plan.resample = from.width != plan.width || from.height != plan.height;
    return plan;
}

std::string doubledImageName(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return std::string(fileName) + "@2x";
    }
    std::string name(fileName.substr(0, dot));
    name += "@2x";
    name += fileName.substr(dot);
    return name;
}

DecodedImage resampleSmooth(const DecodedImage& source, std::int32_t width, std::int32_t height) {
    DecodedImage result;
    if (source.empty() || width <= 0 || height <= 0 ||
        source.pixels.size() !=
            static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height)) {
        return result;
    }
    if (width == source.width && height == source.height) {
        return source;
    }
    // Across first, into rows of the new width, then down.
    const auto across = contributions(source.width, width);
    const auto down = contributions(source.height, height);
    std::vector<std::uint32_t> wide(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(source.height));
    for (std::int32_t y = 0; y < source.height; ++y) {
        const std::uint32_t* from =
            source.pixels.data() + static_cast<std::size_t>(y) * source.width;
        std::uint32_t* to = wide.data() + static_cast<std::size_t>(y) * width;
        for (std::int32_t x = 0; x < width; ++x) {
            const Contribution& c = across[static_cast<std::size_t>(x)];
            float sum[4] = {};
            for (std::size_t k = 0; k < c.weights.size(); ++k) {
                addWeighted(sum, from[c.first + static_cast<std::int32_t>(k)], c.weights[k]);
            }
            to[x] = channelSum(sum);
        }
    }
    result.width = width;
    result.height = height;
    result.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<float> sums(static_cast<std::size_t>(width) * 4);
    for (std::int32_t y = 0; y < height; ++y) {
        const Contribution& c = down[static_cast<std::size_t>(y)];
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (std::size_t k = 0; k < c.weights.size(); ++k) {
            const std::uint32_t* row =
                wide.data() +
                static_cast<std::size_t>(c.first + static_cast<std::int32_t>(k)) * width;
            const float weight = c.weights[k];
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint32_t pixel = row[x];
                float* sum = sums.data() + static_cast<std::size_t>(x) * 4;
                for (int channel = 0; channel < 4; ++channel) {
                    sum[channel] += weight * static_cast<float>((pixel >> (8 * channel)) & 0xFF);
                }
            }
        }
        std::uint32_t* to = result.pixels.data() + static_cast<std::size_t>(y) * width;
        for (std::int32_t x = 0; x < width; ++x) {
            const float* sum = sums.data() + static_cast<std::size_t>(x) * 4;
            to[x] = channelSum({sum[0], sum[1], sum[2], sum[3]});
        }
    }
    return result;
}

}  // namespace tarvik
