// The window shape at start-up: row spans in one pass against the literal
// rule (one region operation per light pixel, column by column).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "platform/image_decoder.h"
#include "ui/skin/window_shape.h"

namespace tarvik {
namespace {

const DecodedImage& shippedMask() {
    static const DecodedImage mask = [] {
        const auto decoder = createImageDecoder();
        return LoadSkinImage(*decoder, TARVIK_SKINS_DIR, skin_file::kMainMask);
    }();
    return mask;
}

// A mask full of small holes: every light pixel costs the literal rule a
// region operation.
const DecodedImage& speckledMask() {
    static const DecodedImage mask = [] {
        DecodedImage image{256, 160, {}};
        image.pixels.resize(256 * 160, opaquePixel(0, 0, 0));
        std::mt19937 random(11);
        for (std::uint32_t& pixel : image.pixels) {
            if (random() % 10 == 0) {
                pixel = opaquePixel(255, 255, 255);
            }
        }
        return image;
    }();
    return mask;
}

void report(benchmark::State& state, const DecodedImage& mask) {
    if (mask.empty()) {
        state.SkipWithError("mask not found");
    }
    state.counters["pixels"] = static_cast<double>(mask.pixels.size());
}

void BM_ShippedMaskSpans(benchmark::State& state) {
    report(state, shippedMask());
    for (auto _ : state) {
        benchmark::DoNotOptimize(maskRegion(shippedMask()));
    }
}
BENCHMARK(BM_ShippedMaskSpans)->Unit(benchmark::kMicrosecond);

void BM_ShippedMaskPixelByPixel(benchmark::State& state) {
    report(state, shippedMask());
    for (auto _ : state) {
        benchmark::DoNotOptimize(maskRegionPixelByPixel(shippedMask()));
    }
}
BENCHMARK(BM_ShippedMaskPixelByPixel)->Unit(benchmark::kMicrosecond);

void BM_SpeckledMaskSpans(benchmark::State& state) {
    report(state, speckledMask());
    for (auto _ : state) {
        benchmark::DoNotOptimize(maskRegion(speckledMask()));
    }
}
BENCHMARK(BM_SpeckledMaskSpans)->Unit(benchmark::kMicrosecond);

void BM_SpeckledMaskPixelByPixel(benchmark::State& state) {
    report(state, speckledMask());
    for (auto _ : state) {
        benchmark::DoNotOptimize(maskRegionPixelByPixel(speckledMask()));
    }
}
BENCHMARK(BM_SpeckledMaskPixelByPixel)->Unit(benchmark::kMillisecond);

// Start-up as a whole: decode main_mask.jpg, build both regions.
void BM_BuildWindowShape(benchmark::State& state) {
    const auto decoder = createImageDecoder();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildWindowShape(*decoder, TARVIK_SKINS_DIR, {}));
    }
}
BENCHMARK(BM_BuildWindowShape)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvik
