// skin-builder: draws the shipped skin and pictures of it.
//
//   skin-builder --skin DIR                 images and layout files into DIR
//   skin-builder --layouts DIR              only the layout files
//   skin-builder --preview SKINS_DIR OUT    PNG pictures of the skin in SKINS_DIR
#include <QGuiApplication>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "jpeg_writer.h"
#include "layout_writer.h"
#include "platform/image_decoder.h"
#include "preview.h"
#include "skin_description.h"
#include "skin_painter.h"
#include "storage/profile_file.h"
#include "ui/skin/device_scale.h"
#include "ui/skin/window_shape.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik;
using namespace tarvik::skin_builder;

constexpr int kPageQuality = 94;
constexpr int kMaskQuality = 100;

bool report(const std::vector<std::string>& problems) {
    for (const std::string& problem : problems) {
        std::cerr << problem << "\n";
    }
    return problems.empty();
}

bool writeImage(const fs::path& folder, std::string_view name, const QImage& image, int quality) {
    if (!replaceFileAtomically(skinImagePath(folder, name), encodeJpeg(image, quality))) {
        std::cerr << "cannot write " << name << "\n";
        return false;
    }
    return true;
}

// A mask must decode to black and white only, far from the threshold of 100,
// so that no JPEG fringe moves the outline.
bool maskIsClean(const fs::path& folder, std::string_view name) {
    const DecodedImage mask = LoadSkinImage(*createImageDecoder(), folder, name);
    if (mask.empty()) {
        std::cerr << name << " cannot be decoded\n";
        return false;
    }
    for (const std::uint32_t pixel : mask.pixels) {
        for (const int channel : {redOf(pixel), greenOf(pixel), blueOf(pixel)}) {
            if (channel > 40 && channel < 215) {
                std::cerr << name << " has grey pixels after compression\n";
                return false;
            }
        }
    }
    return true;
}

// Each image at layout size and, drawn again at twice the size, as its "@2x"
// file for displays of a scale above 1.
bool writeImages(const fs::path& folder) {
    namespace f = skin_file;
    struct PageImage {
        std::string_view name;
        Page page;
        Look look;
        LedLook led;
    };
    const PageImage pages[] = {
        {f::kMainNormal, Page::Main, Look::Normal, LedLook::Pink},
        {f::kMainOver, Page::Main, Look::Over, LedLook::Pink},
        {f::kMainDown, Page::Main, Look::Down, LedLook::Pink},
        {f::kAdvancedNormal, Page::Advanced, Look::Normal, LedLook::Pink},
        {f::kAdvancedOver, Page::Advanced, Look::Over, LedLook::Pink},
        {f::kAdvancedDown, Page::Advanced, Look::Down, LedLook::Pink},
        {f::kColourNormal, Page::Colour, Look::Normal, LedLook::Pink},
        {f::kColourOver, Page::Colour, Look::Over, LedLook::Red},
        {f::kColourDown, Page::Colour, Look::Down, LedLook::Purple},
        {f::kColourPreviewBlue, Page::Colour, Look::Over, LedLook::Blue},
        {f::kColourPreviewDark, Page::Colour, Look::Normal, LedLook::Dark},
    };
    bool ok = true;
    for (const int scale : {1, 2}) {
        const auto write = [&](std::string_view name, const QImage& image, int quality) {
            ok &= writeImage(folder, scale == 1 ? std::string(name) : doubledImageName(name), image,
                             quality);
        };
        for (const PageImage& image : pages) {
            write(image.name, paintPage(image.page, image.look, image.led, scale), kPageQuality);
        }
        write(f::kDpiSlider, paintDpiKnob(scale), kPageQuality);
        write(f::kMainMask, paintWindowMask(scale), kMaskQuality);
        write(f::kMenuMask, paintMenuMask(10, kMenuWidth, scale), kMaskQuality);
        write(f::kMenuNormal, paintMenu(10, kMenuWidth, Look::Normal, true, scale), kPageQuality);
        write(f::kMenuOver, paintMenu(10, kMenuWidth, Look::Over, true, scale), kPageQuality);
        write(f::kMenuDown, paintMenu(10, kMenuWidth, Look::Down, true, scale), kPageQuality);
        write(f::kSubMenuMask, paintMenuMask(12, kSubMenuWidth, scale), kMaskQuality);
        write(f::kSubMenuNormal, paintMenu(12, kSubMenuWidth, Look::Normal, false, scale),
              kPageQuality);
        write(f::kSubMenuOver, paintMenu(12, kSubMenuWidth, Look::Over, false, scale),
              kPageQuality);
        write(f::kSubMenuDown, paintMenu(12, kSubMenuWidth, Look::Down, false, scale),
              kPageQuality);
        write(f::kWarningMask, paintWarningMask(scale), kMaskQuality);
        write(f::kWarningNormal, paintWarning(Look::Normal, scale), kPageQuality);
        write(f::kWarningOver, paintWarning(Look::Over, scale), kPageQuality);
    }
    for (const std::string_view mask : {f::kMainMask, f::kWarningMask}) {
        ok = ok && maskIsClean(folder, mask) && maskIsClean(folder, doubledImageName(mask));
    }
    return ok;
}

int usage() {
    std::cerr << "usage: skin-builder --skin DIR | --layouts DIR | --preview SKINS_DIR OUT_DIR\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--preview") {
        return writePreviews(pathFromUtf8(args[1]), pathFromUtf8(args[2])) ? 0 : 1;
    }
    if (args.size() != 2 || (args[0] != "--skin" && args[0] != "--layouts")) {
        return usage();
    }
    const fs::path folder = pathFromUtf8(args[1]);
    const SkinDescription& description = skinDescription();
    if (!report(layoutTextProblems(description)) || !report(textFitProblems(description))) {
        return 1;
    }
    fs::create_directories(folder);
    if (!writeLayoutFiles(description, folder) ||
        !report(layoutReadBackProblems(description, folder))) {
        return 1;
    }
    if (args[0] == "--skin" && !writeImages(folder)) {
        return 1;
    }
    return 0;
}
