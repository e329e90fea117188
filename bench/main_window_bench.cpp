// One paint of each page of the shipped skin: composed from the cached page
// images, against decoding the page's three images at every paint as well.
// The canvas copies real pixels into a window-sized image, as the front ends'
// canvases do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/image_decoder.h"
#include "platform/virtual/recording_launcher.h"
#include "ui/main_window/main_window.h"
#include "ui/skin/device_scale.h"
#include "ui/skin/skin_files.h"
#include "ui/skin/skin_roles.h"

namespace tarvik {
namespace {

class PixelCanvas : public Canvas {
  public:
    // width and height in device pixels. A canvas that keeps its pixels
    // between paints, as the front ends' window images do, lets the window
    // draw only what changed.
    PixelCanvas(std::int32_t width, std::int32_t height, double scale = 1.0, bool keeps = false)
        : scale_(scale), held_(keeps ? newCanvasTargetId() : 0) {
        target_.width = width;
        target_.height = height;
        target_.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    }
    double scale() const override { return scale_; }
    std::uint64_t heldPaint() const override { return held_; }
    void copyBlock(const DecodedImage& image, const CanvasRect& logical) override {
        const DeviceRect rect =
            deviceRect(logical.x, logical.y, logical.width, logical.height, scale_);
        const std::int32_t left = std::max(rect.x, 0);
        const std::int32_t top = std::max(rect.y, 0);
        const std::int32_t right = std::min({rect.x + rect.width, image.width, target_.width});
        const std::int32_t bottom = std::min({rect.y + rect.height, image.height, target_.height});
        for (std::int32_t y = top; y < bottom; ++y) {
            const auto* from = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
            auto* to = target_.pixels.data() + static_cast<std::size_t>(y) * target_.width;
            std::copy(from + left, from + std::max(left, right), to + left);
        }
    }
    void copyPlacedBlock(const DecodedImage& image, std::int32_t x, std::int32_t y,
                         const CanvasRect& logical) override {
        const DeviceRect rect =
            deviceRect(logical.x, logical.y, logical.width, logical.height, scale_);
        const std::int32_t placedX = deviceCoordinate(x, scale_);
        const std::int32_t placedY = deviceCoordinate(y, scale_);
        const std::int32_t left = std::max({rect.x, placedX, 0});
        const std::int32_t top = std::max({rect.y, placedY, 0});
        const std::int32_t right =
            std::min({rect.x + rect.width, placedX + image.width, target_.width});
        const std::int32_t bottom =
            std::min({rect.y + rect.height, placedY + image.height, target_.height});
        for (std::int32_t y = top; y < bottom; ++y) {
            const auto* from =
                image.pixels.data() + static_cast<std::size_t>(y - placedY) * image.width;
            auto* to = target_.pixels.data() + static_cast<std::size_t>(y) * target_.width;
            std::copy(from + (left - placedX), from + std::max(left, right) - placedX, to + left);
        }
    }
    void setFont(TextFont) override {}
    TextSize measureText(std::string_view utf8) override {
        return {8 * static_cast<std::int32_t>(utf8.size()), 16};
    }
    void drawText(std::int32_t, std::int32_t, std::string_view, TextColour,
                  const CanvasRect&) override {}
    const DecodedImage& image() const { return target_; }

  private:
    double scale_;
    std::uint64_t held_;
    DecodedImage target_;
};

class QuietHost : public WindowHost {
  public:
    void repaint() override { ++repaints; }
    int repaints = 0;
    void startDrag() override {}
    void minimise() override {}
    bool hideToTray() override { return true; }
    void showWindow() override {}
    void showMessage(std::string_view) override {}
    bool askYesNo(std::string_view) override { return false; }
    void closeWindow() override {}
    void setTitle(std::string_view) override {}
    std::pair<std::int32_t, std::int32_t> windowOrigin() const override { return {0, 0}; }
    CanvasRect screenArea() const override { return {}; }
    std::unique_ptr<PopupWindow> openPopup(WindowContent&, const PopupRequest&) override {
        return nullptr;
    }
    void languageChanged(UiLanguage) override {}
    std::optional<std::filesystem::path> chooseFile(const FileDialogRequest&) override {
        return std::nullopt;
    }
    TimerId startTimer(std::chrono::milliseconds, std::function<void()>) override { return 1; }
    void cancelTimer(TimerId) override {}
};

// The shipped skin beside a program folder whose settings file is never read.
class ShippedProgram : public ProgramOperations {
  public:
    ShippedProgram()
        : paths_{std::filesystem::path(TARVIK_SKINS_DIR).parent_path()},
          store_(std::filesystem::temp_directory_path() / "tarvik-bench-none.ini") {}
    OperationResult sendConfiguration() override { return {}; }
    OperationResult selectConfiguration(int, bool) override { return {}; }
    OperationResult revertToLastSent() override { return {}; }
    OperationResult factoryReset() override { return {}; }
    OperationResult importConfiguration(const std::filesystem::path&, bool) override { return {}; }
    OperationResult exportConfiguration(const std::filesystem::path&) override { return {}; }
    OperationResult importMacros(const std::filesystem::path&) override { return {}; }
    OperationResult switchLanguage(UiLanguage) override { return {}; }
    OperationResult switchLanguageWithFactoryMacros(UiLanguage) override { return {}; }
    std::optional<std::string> unusableMacroFile(UiLanguage) const override { return std::nullopt; }
    std::vector<std::string> takeNotices() override { return {}; }
    std::string statusNotice() const override { return {}; }
    ConfigurationStore& store() override { return store_; }
    MacroStore& macros() override { return macros_; }
    const DriverState& driverState() const override { return driver_; }
    UiLanguage language() const override { return UiLanguage::English; }
    const ProgramPaths& paths() const override { return paths_; }

  private:
    ProgramPaths paths_;
    ConfigurationStore store_;
    MacroStore macros_;
    DriverState driver_;
};

struct Bench {
    std::unique_ptr<ImageDecoder> decoder = createImageDecoder();
    ShippedProgram program;
    QuietHost host;
    RecordingLauncher launcher;
    MainWindow window{{program, *decoder, host, launcher, ""}};
    bool loaded = window.loadSkin();

    explicit Bench(int page) {
        const std::int32_t tab = main_entry::kMainTab + page;
        const SkinEntry& entry = window.layouts().mainLayout[tab];
        window.pointerMoved(entry.x + 1, entry.y + 1);
        window.buttonPressed(entry.x + 1, entry.y + 1);
        window.buttonReleased(entry.x + 1, entry.y + 1);
    }
    PixelCanvas canvas(double scale = 1.0, bool keeps = false) const {
        return {deviceCoordinate(window.shape().windowImageSize.width, scale),
                deviceCoordinate(window.shape().windowImageSize.height, scale), scale, keeps};
    }
};

constexpr std::string_view kPageImages[3][3] = {
    {skin_file::kMainNormal, skin_file::kMainOver, skin_file::kMainDown},
    {skin_file::kAdvancedNormal, skin_file::kAdvancedOver, skin_file::kAdvancedDown},
    {skin_file::kColourNormal, skin_file::kColourOver, skin_file::kColourDown},
};

// What a paint costs when the three page images are decoded for it.
void decodePage(const ImageDecoder& decoder, int page) {
    for (const std::string_view file : kPageImages[page]) {
        benchmark::DoNotOptimize(LoadSkinImage(decoder, TARVIK_SKINS_DIR, file));
    }
}

void BM_PaintCached(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    if (!bench.loaded) {
        state.SkipWithError("shipped skin not found");
    }
    PixelCanvas canvas = bench.canvas();
    for (auto _ : state) {
        bench.window.paint(canvas);
        benchmark::DoNotOptimize(canvas.image().pixels.data());
    }
}
BENCHMARK(BM_PaintCached)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A paint of a page at a display scale (in percent: 100, 150, 200), from the
// images cached at that scale: the first paint, which makes them, is left
// out. The third argument 1 paints on a canvas that keeps its pixels, as the
// front ends' window images do (the window draws only what changed: on the
// colour page the preview every time), 0 on one that does not (the whole
// window every time). The counter is what the canvas holds.
void BM_PaintAtScale(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    if (!bench.loaded) {
        state.SkipWithError("shipped skin not found");
    }
    const double scale = static_cast<double>(state.range(1)) / 100.0;
    PixelCanvas canvas = bench.canvas(scale, state.range(2) != 0);
    bench.window.paint(canvas);
    for (auto _ : state) {
        bench.window.paint(canvas);
        benchmark::DoNotOptimize(canvas.image().pixels.data());
    }
    state.counters["canvas_MB"] =
        static_cast<double>(canvas.image().pixels.size() * sizeof(std::uint32_t)) / 1e6;
}
BENCHMARK(BM_PaintAtScale)
    ->ArgsProduct({{0, 1, 2}, {100, 150, 200}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The first paint at a scale: the page's images made at it (from the @2x
// files, or scaled smoothly) and painted once.
void BM_FirstPaintAtScale(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0)) / 100.0;
    for (auto _ : state) {
        Bench bench(0);
        PixelCanvas canvas = bench.canvas(scale);
        bench.window.paint(canvas);
        benchmark::DoNotOptimize(canvas.image().pixels.data());
    }
}
BENCHMARK(BM_FirstPaintAtScale)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_PaintDecodingEachTime(benchmark::State& state) {
    const int page = static_cast<int>(state.range(0));
    Bench bench(page);
    if (!bench.loaded) {
        state.SkipWithError("shipped skin not found");
    }
    PixelCanvas canvas = bench.canvas();
    for (auto _ : state) {
        decodePage(*bench.decoder, page);
        bench.window.paint(canvas);
        benchmark::DoNotOptimize(canvas.image().pixels.data());
    }
}
BENCHMARK(BM_PaintDecodingEachTime)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Both in one run, alternating, with the ratio as a counter.
void BM_PaintRatio(benchmark::State& state) {
    const int page = static_cast<int>(state.range(0));
    Bench bench(page);
    if (!bench.loaded) {
        state.SkipWithError("shipped skin not found");
    }
    PixelCanvas canvas = bench.canvas();
    using Clock = std::chrono::steady_clock;
    Clock::duration cached{}, decoding{};
    for (auto _ : state) {
        const auto start = Clock::now();
        bench.window.paint(canvas);
        const auto middle = Clock::now();
        decodePage(*bench.decoder, page);
        bench.window.paint(canvas);
        const auto end = Clock::now();
        cached += middle - start;
        decoding += end - middle;
    }
    const auto micros = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["cached_us"] = micros(cached);
    state.counters["decoding_us"] = micros(decoding);
    state.counters["ratio"] = micros(decoding) / micros(cached);
}
BENCHMARK(BM_PaintRatio)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Hover to repaint: the pointer moves from one button label of the main page
// to its neighbour, the window asks for a repaint, and the whole window is
// composed again (the paint a front end runs at once on that request).
void BM_HoverToRepaint(benchmark::State& state) {
    Bench bench(0);
    if (!bench.loaded) {
        state.SkipWithError("shipped skin not found");
    }
    const double scale = static_cast<double>(state.range(0)) / 100.0;
    PixelCanvas canvas = bench.canvas(scale, state.range(1) != 0);
    const SkinEntry& first = bench.window.layouts().mainLayout[25];
    const SkinEntry& second = bench.window.layouts().mainLayout[26];
    bench.window.paint(canvas);  // the images are in the cache, as after the first paint
    bool onFirst = false;
    for (auto _ : state) {
        const SkinEntry& to = onFirst ? second : first;
        onFirst = !onFirst;
        const int before = bench.host.repaints;
        bench.window.pointerMoved(to.x + 1, to.y + 1);
        if (bench.host.repaints == before) {
            state.SkipWithError("moving to another entry asked for no repaint");
            break;
        }
        bench.window.paint(canvas);
        benchmark::DoNotOptimize(canvas.image().pixels.data());
    }
}
// At a scale (percent), on a canvas that does not keep its pixels (0) or does (1).
BENCHMARK(BM_HoverToRepaint)->ArgsProduct({{100, 150, 200}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvik
