// The main window without a display: a canvas that records what is drawn, the
// manual host and the recording program (ui/virtual) over a real
// configuration store in a temporary folder holding the shipped skin's
// layouts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/virtual/recording_launcher.h"
#include "storage/profile_file.h"
#include "tests/support/temp_folder.h"
#include "ui/main_window/main_window.h"
#include "ui/skin/skin_files.h"
#include "ui/skin/skin_roles.h"
#include "ui/virtual/manual_window_host.h"
#include "ui/virtual/recording_program.h"

namespace tarvik::testing {

namespace fs = std::filesystem;

inline fs::path shippedSkins() {
    const char* source = std::getenv("TARVIK_SOURCE_DIR");
    return fs::path(source ? source : ".") / "skins";
}

inline constexpr std::int32_t kImageWidth = 1040;
inline constexpr std::int32_t kImageHeight = 640;

// Decodes any existing file into an image whose every pixel names the file,
// so that the canvas can tell which image a block was copied from. Files
// named in `broken` cannot be decoded.
class TaggingDecoder : public ImageDecoder {
  public:
    std::optional<DecodedImage> decodeFile(const fs::path& path) const override {
        ++decodes;
        const std::string name = path.filename().string();
        if (!fs::exists(path) || broken.count(name) > 0) {
            return std::nullopt;
        }
        const bool slider = name == skin_file::kDpiSlider;
        DecodedImage image{slider ? 36 : kImageWidth, slider ? 20 : kImageHeight, {}};
        if (const auto size = sizes.find(name); size != sizes.end()) {
            image.width = size->second.first;
            image.height = size->second.second;
        }
        image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, tagOf(name));
        return image;
    }

    std::uint32_t tagOf(const std::string& name) const {
        auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end()) {
            names.push_back(name);
            found = names.end() - 1;
        }
        return opaquePixel(1, 2, static_cast<std::uint8_t>(found - names.begin() + 1));
    }
    std::string nameOf(std::uint32_t pixel) const {
        const auto index = static_cast<std::size_t>(blueOf(pixel));
        return index >= 1 && index <= names.size() ? names[index - 1] : "?";
    }

    std::set<std::string> broken;
    // Images of another size than the page images' (width, height).
    std::map<std::string, std::pair<std::int32_t, std::int32_t>, std::less<>> sizes;
    mutable std::vector<std::string> names;
    mutable int decodes = 0;
};

inline std::vector<std::string> only(std::string_view name) {
    return {std::string(name)};
}

struct CopyCall {
    std::string image;  // the file it came from, "empty" for an empty image
    CanvasRect rect;
};

struct TextCall {
    std::int32_t x, y;
    std::string text;
    TextColour colour;
    CanvasRect clip;
};

// Measures 8 pixels per character and 16 per line.
class RecordingCanvas : public Canvas {
  public:
    explicit RecordingCanvas(const TaggingDecoder& decoder) : decoder_(&decoder) {}

    void copyBlock(const DecodedImage& image, const CanvasRect& rect) override {
        largestImage = std::max(largestImage, image.pixels.size());
        if (image.empty()) {
            copies.push_back({"empty", rect});
            return;
        }
        const bool inside =
            rect.x >= 0 && rect.y >= 0 && rect.x < image.width && rect.y < image.height;
        copies.push_back(
            {inside ? decoder_->nameOf(image.pixel(rect.x, rect.y)) : "outside", rect});
    }
    // Recorded as a copy from the image's own corner (the pixel drawn at the
    // rectangle's corner, when the image is placed there).
    void copyPlacedBlock(const DecodedImage& image, std::int32_t x, std::int32_t y,
                         const CanvasRect& rect) override {
        largestImage = std::max(largestImage, image.pixels.size());
        if (image.empty()) {
            copies.push_back({"empty", rect});
            return;
        }
        const std::int64_t column = std::int64_t{rect.x} - x;
        const std::int64_t row = std::int64_t{rect.y} - y;
        const bool inside = column >= 0 && row >= 0 && column < image.width && row < image.height;
        copies.push_back({inside ? decoder_->nameOf(image.pixel(static_cast<std::int32_t>(column),
                                                                static_cast<std::int32_t>(row)))
                                 : "outside",
                          rect});
    }
    void setFont(TextFont font) override { fonts.push_back(font); }
    TextSize measureText(std::string_view utf8) override {
        std::int32_t characters = 0;
        for (const char c : utf8) {
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }
        return {8 * characters, 16};
    }
    void drawText(std::int32_t x, std::int32_t y, std::string_view utf8, TextColour colour,
                  const CanvasRect& clip) override {
        texts.push_back({x, y, std::string(utf8), colour, clip});
    }

    // The images a block at exactly this rectangle was copied from, in order.
    std::vector<std::string> copiesAt(const CanvasRect& rect) const {
        std::vector<std::string> found;
        for (const CopyCall& copy : copies) {
            if (copy.rect == rect) {
                found.push_back(copy.image);
            }
        }
        return found;
    }
    // The text drawn in this clip rectangle, if any.
    const TextCall* textIn(const CanvasRect& clip) const {
        for (const TextCall& text : texts) {
            if (text.clip == clip) {
                return &text;
            }
        }
        return nullptr;
    }

    std::vector<CopyCall> copies;
    std::vector<TextCall> texts;
    std::vector<TextFont> fonts;
    std::size_t largestImage = 0;  // in pixels, of all images copied from

  private:
    const TaggingDecoder* decoder_;
};

// A program folder with the shipped skin's layout files and a placeholder for
// every image the window uses (the decoder tags them by name).
class WindowTest : public ::testing::Test {
  protected:
    static constexpr std::string_view kImages[] = {
        skin_file::kMainNormal,        skin_file::kMainOver,          skin_file::kMainDown,
        skin_file::kAdvancedNormal,    skin_file::kAdvancedOver,      skin_file::kAdvancedDown,
        skin_file::kColourNormal,      skin_file::kColourOver,        skin_file::kColourDown,
        skin_file::kColourPreviewBlue, skin_file::kColourPreviewDark, skin_file::kDpiSlider,
        skin_file::kMainMask,          skin_file::kMenuMask,          skin_file::kMenuNormal,
        skin_file::kMenuOver,          skin_file::kMenuDown,          skin_file::kSubMenuMask,
        skin_file::kSubMenuNormal,     skin_file::kSubMenuOver,       skin_file::kSubMenuDown,
        skin_file::kWarningMask,       skin_file::kWarningNormal,     skin_file::kWarningOver,
    };

    WindowTest() {
        const fs::path skins = folder.path() / "skins";
        fs::create_directories(skins);
        for (const auto* language : {"INI_EN", "INI_CN"}) {
            fs::copy(shippedSkins() / language, skins / language, fs::copy_options::recursive);
        }
        for (const std::string_view image : kImages) {
            std::ofstream(skins / image) << "image";
        }
    }

    // Changes one value of a layout file; the window reads it at its start or
    // at a switch to that language.
    void setLayoutValue(LayoutFile file, std::string_view section, std::int32_t key,
                        std::string_view value, UiLanguage language = UiLanguage::English) {
        const fs::path path = layoutFilePath(folder.path() / "skins", file, language);
        IniDocument document = loadIniFileOrEmpty(path);
        document.write(section, std::to_string(key), value);
        ASSERT_TRUE(saveIniFile(path, document));
    }

    // Loads the skin; call once the test has arranged the files.
    MainWindow& window() {
        if (!window_) {
            window_ = std::make_unique<MainWindow>(MainWindow::Services{
                program, decoder, host, launcher, webAddress});
            EXPECT_TRUE(window_->loadSkin());
        }
        return *window_;
    }

    RecordingCanvas paint() {
        RecordingCanvas canvas(decoder);
        window().paint(canvas);
        return canvas;
    }

    const SkinEntry& mainEntry(std::int32_t i) { return window().layouts().mainLayout[i]; }
    const SkinEntry& advancedEntry(std::int32_t i) { return window().layouts().advancedLayout[i]; }
    const SkinEntry& colourEntry(std::int32_t i) { return window().layouts().colourLayout[i]; }
    static CanvasRect rectOf(const SkinEntry& entry) {
        return {entry.x, entry.y, entry.width, entry.height};
    }
    // A point inside the entry and inside no lower-numbered entry of its layout.
    static std::pair<std::int32_t, std::int32_t> centreOf(const SkinEntry& entry) {
        return {entry.x + entry.width / 2, entry.y + entry.height / 2};
    }

    void moveTo(const SkinEntry& entry) {
        const auto [x, y] = centreOf(entry);
        window().pointerMoved(x, y);
    }
    void pressOn(const SkinEntry& entry) {
        const auto [x, y] = centreOf(entry);
        window().pointerMoved(x, y);
        window().buttonPressed(x, y);
    }
    void releaseOn(const SkinEntry& entry) {
        const auto [x, y] = centreOf(entry);
        window().pointerMoved(x, y);
        window().buttonReleased(x, y);
    }
    void click(const SkinEntry& entry) {
        pressOn(entry);
        releaseOn(entry);
    }
    // A point on no entry of any layout.
    std::pair<std::int32_t, std::int32_t> emptySpot() {
        for (std::int32_t y = 0; y < kImageHeight; y += 4) {
            for (std::int32_t x = 0; x < kImageWidth; x += 4) {
                const auto& l = window().layouts();
                const auto covers = [&](const auto& layout) {
                    return std::any_of(layout.begin(), layout.end(),
                                       [&](const SkinEntry& e) { return e.contains(x, y); });
                };
                if (!covers(l.mainLayout) && !covers(l.advancedLayout) && !covers(l.colourLayout)) {
                    return {x, y};
                }
            }
        }
        ADD_FAILURE() << "the skin leaves no empty spot";
        return {0, 0};
    }

    DeviceSettings& settings() { return program.store().state().settings; }

    TempFolder folder;
    TaggingDecoder decoder;
    ManualWindowHost host;
    RecordingLauncher launcher;
    std::string webAddress = "https://example.com/mouse";
    RecordingProgram program{folder.path()};
    std::unique_ptr<MainWindow> window_;
};

}  // namespace tarvik::testing
