// The skin that ships with the program, read the way the program reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "storage/profile_file.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/skin/skin_printers.h"
#include "ui/skin/device_scale.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/skin_roles.h"
#include "ui/skin/window_shape.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

struct RecordingMessages : SkinMessageSink {
    std::vector<std::string> shown;
    void showSkinMessage(std::string_view text) override { shown.emplace_back(text); }
};

fs::path shippedSkins() {
    const char* source = std::getenv("TARVIK_SOURCE_DIR");
    return fs::path(source ? source : ".") / "skins";
}

// An entry of one page, named for the messages.
struct PageEntry {
    std::string name;
    SkinEntry entry;
    bool hot = false;     // considered by the page's hit tests
    bool acting = false;  // a press or release on it does something
};

bool overlap(const SkinEntry& a, const SkinEntry& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

SkinEntry entryOf(const ControlRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height, ""};
}

class ShippedSkin : public ::testing::TestWithParam<UiLanguage> {
  protected:
    void SetUp() override {
        decoder_ = createImageDecoder();
        ASSERT_EQ(LoadSkinLayouts(shippedSkins(), GetParam(), layouts_, messages_),
                  LayoutLoad::Loaded);
        const auto shape =
            BuildWindowShape(*decoder_, shippedSkins(), layouts_.advancedControlRects);
        ASSERT_TRUE(shape.has_value());
        shape_ = *shape;
    }

    void expectInsideShape(const std::string& name, const SkinEntry& entry,
                           const SpanRegion& region) {
        EXPECT_GT(entry.width, 0) << name;
        EXPECT_GT(entry.height, 0) << name;
        for (int y = entry.y; y < entry.y + entry.height; ++y) {
            for (int x = entry.x; x < entry.x + entry.width; ++x) {
                if (!region.contains(x, y)) {
                    ADD_FAILURE() << name << " reaches outside the shape at " << x << "," << y;
                    return;
                }
            }
        }
    }

    // The frame entries as every page has them, then the page's own entries.
    std::vector<PageEntry> frame() const {
        std::vector<PageEntry> entries;
        for (int i = 0; i < main_entry::kFrameEntryCount; ++i) {
            entries.push_back({"main " + std::to_string(i), layouts_.mainLayout[i], true,
                               i >= main_entry::kRevert});
        }
        return entries;
    }

    std::unique_ptr<ImageDecoder> decoder_;
    SkinLayouts layouts_;
    RecordingMessages messages_;
    WindowShape shape_;
};

TEST_P(ShippedSkin, LoadsWithoutAnyMessageAndNamesEveryFunction) {
    EXPECT_TRUE(messages_.shown.empty());
    for (std::size_t code = 1; code <= kFunctionNameCount; ++code) {
        EXPECT_FALSE(layouts_.functionNameTable[code - 1].empty()) << "code " << code;
    }
}

TEST_P(ShippedSkin, EveryEntryLiesInsideTheWindowShape) {
    for (int i = 0; i <= main_entry::kLastUsedEntry; ++i) {
        expectInsideShape("main " + std::to_string(i), layouts_.mainLayout[i], shape_.windowShape);
    }
    for (std::size_t i = 0; i < kColourEntryCount; ++i) {
        expectInsideShape("colour " + std::to_string(i), layouts_.colourLayout[i],
                          shape_.windowShape);
    }
    for (std::size_t i = 0; i < kAdvancedEntryCount; ++i) {
        expectInsideShape("advanced " + std::to_string(i), layouts_.advancedLayout[i],
                          shape_.windowShape);
    }
    const AdvancedControlRects& rects = layouts_.advancedControlRects;
    expectInsideShape("count box", entryOf(rects.countBoxRect), shape_.windowShape);
    expectInsideShape("name box", entryOf(rects.nameBoxRect), shape_.windowShape);
    expectInsideShape("macro list", entryOf(rects.macroListRect), shape_.windowShape);
    expectInsideShape("event list", entryOf(rects.eventListRect), shape_.windowShape);
    // Inside the shape, the exclusive or only takes the three controls out.
    SpanRegion expected = shape_.windowShape;
    for (const ControlRect* rect :
         {&rects.nameBoxRect, &rects.eventListRect, &rects.macroListRect}) {
        expected.xorRectangle({rect->left, rect->top, rect->right, rect->bottom});
    }
    EXPECT_EQ(shape_.controlRegion, expected);
    EXPECT_TRUE(shape_.controlRegion.contains(rects.countBoxRect.x, rects.countBoxRect.y));

    const DecodedImage warningMask =
        LoadSkinImage(*decoder_, shippedSkins(), skin_file::kWarningMask);
    ASSERT_FALSE(warningMask.empty());
    const SpanRegion warningShape = maskRegion(warningMask);
    for (std::size_t i = 0; i < kWarningEntryCount; ++i) {
        expectInsideShape("warning " + std::to_string(i), layouts_.warningLayout[i], warningShape);
    }
    EXPECT_FALSE(overlap(layouts_.warningLayout[0], layouts_.warningLayout[1]));
}

// Where the window acts on an entry, no other entry that the hit tests see
// may take the press: within a layout the lowest number wins, so only higher
// numbered entries may lie on an acting one, and entries of two layouts (the
// frame and the page) must not meet at all. Child controls cover what is under them.
void expectNoStolenPresses(const std::vector<PageEntry>& frame, const std::vector<PageEntry>& page,
                           const std::vector<PageEntry>& controls) {
    const auto check = [](const std::vector<PageEntry>& layout) {
        for (std::size_t a = 0; a < layout.size(); ++a) {
            for (std::size_t b = a + 1; b < layout.size(); ++b) {
                const bool lowerHot = layout[a].hot;
                if (layout[b].acting && lowerHot && overlap(layout[a].entry, layout[b].entry)) {
                    ADD_FAILURE() << layout[a].name << " takes presses meant for "
                                  << layout[b].name;
                }
            }
        }
    };
    check(frame);
    check(page);
    for (const auto& f : frame) {
        for (const auto& p : page) {
            if ((f.hot || p.hot) && overlap(f.entry, p.entry)) {
                ADD_FAILURE() << f.name << " overlaps " << p.name;
            }
        }
    }
    for (const auto& c : controls) {
        for (const auto* layout : {&frame, &page}) {
            for (const auto& e : *layout) {
                if ((e.hot || e.acting) && overlap(c.entry, e.entry)) {
                    ADD_FAILURE() << c.name << " covers " << e.name;
                }
            }
        }
    }
}

TEST_P(ShippedSkin, NoEntryTakesThePressesOfAnother) {
    const auto inRange = [](int i, int first, int last) { return i >= first && i <= last; };
    std::vector<PageEntry> mainPage;
    for (int i = main_entry::kFrameEntryCount; i <= main_entry::kLastUsedEntry; ++i) {
        const bool acting = inRange(i, 25, 32) || inRange(i, 41, 42) || inRange(i, 46, 49) ||
                            inRange(i, 54, 57) || inRange(i, 60, 79);
        mainPage.push_back({"main " + std::to_string(i), layouts_.mainLayout[i],
                            i <= main_entry::kLastHotEntry, acting});
    }
    expectNoStolenPresses(frame(), mainPage, {});

    std::vector<PageEntry> advancedPage;
    for (int i = 0; i < static_cast<int>(kAdvancedEntryCount); ++i) {
        const bool acting = inRange(i, 0, 27) || inRange(i, 30, 32);
        advancedPage.push_back({"advanced " + std::to_string(i), layouts_.advancedLayout[i],
                                i <= advanced_entry::kLastHotEntry, acting});
    }
    const AdvancedControlRects& rects = layouts_.advancedControlRects;
    expectNoStolenPresses(frame(), advancedPage,
                          {{"count box", entryOf(rects.countBoxRect)},
                           {"name box", entryOf(rects.nameBoxRect)},
                           {"macro list", entryOf(rects.macroListRect)},
                           {"event list", entryOf(rects.eventListRect)}});

    std::vector<PageEntry> colourPage;
    for (int i = 0; i < static_cast<int>(kColourEntryCount); ++i) {
        colourPage.push_back({"colour " + std::to_string(i), layouts_.colourLayout[i],
                              i <= colour_entry::kLastHotEntry, i <= 3});
    }
    expectNoStolenPresses(frame(), colourPage, {});
}

TEST_P(ShippedSkin, BothLanguagesPlaceEveryEntryAlike) {
    // The images serve both languages, so only the wording may differ.
    const UiLanguage other =
        GetParam() == UiLanguage::English ? UiLanguage::Chinese : UiLanguage::English;
    SkinLayouts others;
    ASSERT_EQ(LoadSkinLayouts(shippedSkins(), other, others, messages_), LayoutLoad::Loaded);
    const auto samePlace = [](const SkinEntry& a, const SkinEntry& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    for (std::size_t i = 0; i < kMainEntryCount; ++i) {
        EXPECT_TRUE(samePlace(layouts_.mainLayout[i], others.mainLayout[i])) << "main " << i;
    }
    for (std::size_t i = 0; i < kColourEntryCount; ++i) {
        EXPECT_TRUE(samePlace(layouts_.colourLayout[i], others.colourLayout[i])) << i;
    }
    for (std::size_t i = 0; i < kAdvancedEntryCount; ++i) {
        EXPECT_TRUE(samePlace(layouts_.advancedLayout[i], others.advancedLayout[i])) << i;
    }
    for (std::size_t i = 0; i < kWarningEntryCount; ++i) {
        EXPECT_TRUE(samePlace(layouts_.warningLayout[i], others.warningLayout[i])) << i;
    }
    EXPECT_EQ(layouts_.advancedControlRects, others.advancedControlRects);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ShippedSkin,
                         ::testing::Values(UiLanguage::English, UiLanguage::Chinese),
                         [](const ::testing::TestParamInfo<UiLanguage>& language) {
                             return language.param == UiLanguage::English ? "English" : "Chinese";
                         });

TEST(ShippedSkinFiles, LayoutFilesAreUtf8WithCrLfAndReadBackAsWritten) {
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        for (const LayoutFile file : kLayoutFiles) {
            const fs::path path = layoutFilePath(shippedSkins(), file, language);
            const auto bytes = readFileBytes(path);
            ASSERT_TRUE(bytes.has_value()) << path;
            EXPECT_EQ(bytes->rfind("\xEF\xBB\xBF", 0), 0u) << path;
            for (std::size_t i = bytes->find('\n'); i != std::string::npos;
                 i = bytes->find('\n', i + 1)) {
                ASSERT_TRUE(i > 0 && (*bytes)[i - 1] == '\r') << path;
            }
            EXPECT_EQ(IniDocument::parse(*bytes).serialize(), *bytes) << path;
        }
    }
}

TEST(ShippedSkinFiles, MasksAreCleanAndTheSpansEqualThePixelRule) {
    const auto decoder = createImageDecoder();
    for (const std::string& name :
         {std::string(skin_file::kMainMask), std::string(skin_file::kWarningMask),
          doubledImageName(skin_file::kMainMask), doubledImageName(skin_file::kWarningMask)}) {
        const DecodedImage mask = LoadSkinImage(*decoder, shippedSkins(), name);
        ASSERT_FALSE(mask.empty()) << name;
        // Far from the threshold of 100: no JPEG fringe can flip a pixel.
        int unclear = 0;
        for (const std::uint32_t pixel : mask.pixels) {
            const bool dark = redOf(pixel) < 40 && greenOf(pixel) < 40 && blueOf(pixel) < 40;
            const bool light = redOf(pixel) > 215 && greenOf(pixel) > 215 && blueOf(pixel) > 215;
            unclear += !dark && !light;
        }
        EXPECT_EQ(unclear, 0) << name;
        EXPECT_EQ(maskRegion(mask), maskRegionPixelByPixel(mask)) << name;
        // Rounded corners: the corner pixels are outside, the centre inside.
        const SpanRegion region = maskRegion(mask);
        EXPECT_FALSE(region.contains(0, 0)) << name;
        EXPECT_FALSE(region.contains(mask.width - 1, mask.height - 1)) << name;
        EXPECT_TRUE(region.contains(mask.width / 2, mask.height / 2)) << name;
    }
}

// For displays of a scale above 1 every image has its "@2x" file, drawn at
// twice the size.
TEST(ShippedSkinFiles, EveryImageHasItsDoubleAtTwiceTheSize) {
    const auto decoder = createImageDecoder();
    int images = 0;
    for (const auto& file : fs::directory_iterator(shippedSkins())) {
        const std::string name = pathToUtf8(file.path().filename());
        if (file.path().extension() != ".jpg" || name.find("@2x") != std::string::npos) {
            continue;
        }
        ++images;
        const DecodedImage image = LoadSkinImage(*decoder, shippedSkins(), name);
        const DecodedImage doubled =
            LoadSkinImage(*decoder, shippedSkins(), doubledImageName(name));
        ASSERT_FALSE(doubled.empty()) << name;
        EXPECT_EQ(doubled.width, 2 * image.width) << name;
        EXPECT_EQ(doubled.height, 2 * image.height) << name;
    }
    EXPECT_EQ(images, 24);
}

TEST(ShippedSkinFiles, ImagesHaveTheSizesTheirUsersNeed) {
    const auto decoder = createImageDecoder();
    const fs::path skins = shippedSkins();
    const auto sizeOf = [&](std::string_view name) {
        const DecodedImage image = LoadSkinImage(*decoder, skins, name);
        EXPECT_FALSE(image.empty()) << name;
        return WindowImageSize{image.width, image.height};
    };
    const WindowImageSize window = sizeOf(skin_file::kMainMask);
    for (const std::string_view page :
         {skin_file::kMainNormal, skin_file::kMainOver, skin_file::kMainDown,
          skin_file::kAdvancedNormal, skin_file::kAdvancedOver, skin_file::kAdvancedDown,
          skin_file::kColourNormal, skin_file::kColourOver, skin_file::kColourDown,
          skin_file::kColourPreviewBlue, skin_file::kColourPreviewDark}) {
        EXPECT_EQ(sizeOf(page), window) << page;
    }

    RecordingMessages messages;
    SkinLayouts layouts;
    ASSERT_EQ(LoadSkinLayouts(skins, UiLanguage::English, layouts, messages), LayoutLoad::Loaded);
    // The knob is copied from the slider image's corner at the size of each mark.
    const WindowImageSize knob = sizeOf(skin_file::kDpiSlider);
    for (int mark = main_entry::kFirstDpiMark; mark < main_entry::kFirstDpiMark + 20; ++mark) {
        EXPECT_LE(layouts.mainLayout[mark].width, knob.width) << mark;
        EXPECT_LE(layouts.mainLayout[mark].height, knob.height) << mark;
    }

    // The first popup shows ten rows and a closing line in a 300 x 300
    // window; the second up to twelve rows in 300 x 400.
    const WindowImageSize menu = sizeOf(skin_file::kMenuMask);
    EXPECT_LE(menu.width, 300);
    EXPECT_LE(menu.height / 10 * 10 + 1, 300);
    EXPECT_LE(menu.height / 10 * 10 + 1, menu.height);
    for (const std::string_view image :
         {skin_file::kMenuNormal, skin_file::kMenuOver, skin_file::kMenuDown}) {
        EXPECT_EQ(sizeOf(image), menu) << image;
    }
    const WindowImageSize subMenu = sizeOf(skin_file::kSubMenuMask);
    EXPECT_LE(subMenu.width, 300);
    EXPECT_LE(subMenu.height / 12 * 12 + 1, 400);
    EXPECT_LE(subMenu.height / 12 * 12 + 1, subMenu.height);
    EXPECT_EQ(subMenu.height / 12, menu.height / 10);  // rows of both levels line up
    for (const std::string_view image :
         {skin_file::kSubMenuNormal, skin_file::kSubMenuOver, skin_file::kSubMenuDown}) {
        EXPECT_EQ(sizeOf(image), subMenu) << image;
    }
    const WindowImageSize warning = sizeOf(skin_file::kWarningMask);
    EXPECT_EQ(sizeOf(skin_file::kWarningNormal), warning);
    EXPECT_EQ(sizeOf(skin_file::kWarningOver), warning);
}

TEST(JpegImageDecoder, MissingAndBrokenFilesGiveNoImage) {
    TempFolder folder;
    const auto decoder = createImageDecoder();
    EXPECT_FALSE(decoder->decodeFile(folder.path() / "missing.jpg").has_value());
    ASSERT_TRUE(replaceFileAtomically(folder.path() / "text.jpg", "not a picture"));
    EXPECT_FALSE(decoder->decodeFile(folder.path() / "text.jpg").has_value());
    ASSERT_TRUE(replaceFileAtomically(folder.path() / "empty.jpg", ""));
    EXPECT_FALSE(decoder->decodeFile(folder.path() / "empty.jpg").has_value());
    // A header whose size is absurd is refused before anything is allocated.
    const auto knob = readFileBytes(shippedSkins() / "dpi_slider.jpg");
    ASSERT_TRUE(knob.has_value());
    std::string huge = *knob;
    const std::size_t frame = huge.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    huge[frame + 5] = '\xFF';  // height 0xFFxx
    huge[frame + 7] = '\xFF';  // width 0xFFxx
    ASSERT_TRUE(replaceFileAtomically(folder.path() / "huge.jpg", huge));
    EXPECT_FALSE(decoder->decodeFile(folder.path() / "huge.jpg").has_value());
}

}  // namespace
}  // namespace tarvik
