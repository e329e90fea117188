// tarvik-mouse at a display scale above 1 (QT_SCALE_FACTOR) on an X server of
// its own: the window takes the device size of its skin, clicks at device
// pixels land on the entries of the logical layout, the function popup opens
// under its label, and text is drawn at the display's resolution, not
// enlarged.
#include <set>

#include "tests/app/qt/window_end_to_end.h"
#include "ui/skin/device_scale.h"
#include "ui/skin/skin_image_cache.h"
#include "ui/skin/skin_roles.h"

namespace tarvik {
namespace {

class HighDpiWindowTest : public WindowEndToEndTest,
                          public ::testing::WithParamInterface<double> {
  protected:
    // Room for the window at a scale of 2.
    HighDpiWindowTest() : WindowEndToEndTest("2400x1600x24") {}

    double scale() const { return GetParam(); }
    Point device(const Point& logical) const {
        // The middle of the logical pixel's block of device pixels.
        const DeviceRect block = deviceRect(logical.x, logical.y, 1, 1, scale());
        return {block.x + block.width / 2, block.y + block.height / 2};
    }
};

// Of the neighbouring device columns that both hold ink of a text, the share
// that are the same all the way down: a picture enlarged from logical pixels
// repeats a column for every logical one it widens (a half at 2, a third at
// 1.5); text drawn at the device's resolution seldom does.
double repeatedInkColumns(const Screen::Picture& picture, std::uint32_t background) {
    std::size_t inked = 0, repeated = 0;
    const auto column = [&](int x) {
        std::vector<std::uint32_t> pixels;
        bool ink = false;
        for (int y = 0; y < picture.height; ++y) {
            pixels.push_back(picture.at(x, y));
            ink = ink || !closeColours(picture.at(x, y), background, 60);
        }
        return std::make_pair(ink, pixels);
    };
    auto previous = column(0);
    for (int x = 1; x < picture.width; ++x) {
        auto current = column(x);
        if (previous.first && current.first) {
            ++inked;
            repeated += previous.second == current.second;
        }
        previous = std::move(current);
    }
    return inked ? static_cast<double>(repeated) / static_cast<double>(inked) : 1.0;
}

TEST_P(HighDpiWindowTest, TheWindowHasItsDeviceSizeSharpTextAndClicksLandOnTheirEntries) {
    Screen screen(xvfb.display());
    ASSERT_TRUE(screen.open());
    if (!screen.hasXTest()) {
        GTEST_SKIP() << "the X server has no XTest";
    }
    const std::string factor = std::to_string(scale());
    Shown shown{startWindow(DisplayProgram::Environment{{"QT_SCALE_FACTOR", factor}}), {}};
    ASSERT_TRUE(mouse->waitForLine(kFireTimeReport)) << "no first send step";
    const auto found = screen.waitForViewable(kTitle);
    ASSERT_TRUE(found && found->viewable) << "no window titled " << kTitle;
    const Window window = found->window;

    const DecodedImage mask = skinImage(skin_file::kMainMask);
    ASSERT_EQ(found->width, deviceCoordinate(mask.width, scale()));
    ASSERT_EQ(found->height, deviceCoordinate(mask.height, scale()));
    const int width = found->width, height = found->height;

    // The pages as the window draws them at this scale.
    SkinImageCache images(*decoder, skins());
    const DecodedImage& mainPage = images.image(skin_file::kMainNormal, scale());
    const DecodedImage& advancedPage = images.image(skin_file::kAdvancedNormal, scale());
    ASSERT_EQ(mainPage.width, width);
    const SkinLayouts layout = layouts();
    std::vector<Point> plain;
    for (const Point& p : plainPixels(layout, maskRegion(mask), mask.width, mask.height)) {
        plain.push_back(device(p));
    }
    const auto pageShare = [&](const DecodedImage& page, const DecodedImage& other) {
        PageMatch match;
        for (int i = 0; i < 100; ++i) {
            match = matchPage(screen.capture(window, 0, 0, width, height), page, other, plain);
            if (match.share > 0.98) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_GT(match.telling, 100u);
        return match.share;
    };
    EXPECT_GT(pageShare(mainPage, advancedPage), 0.98) << "the main page, smooth at the scale";

    // The labels of the eight buttons, at device pixels.
    const SkinEntry& first = layout.mainLayout[main_entry::kFirstFunctionLabel];
    const DeviceRect labels = deviceRect(first.x, first.y, first.width, first.height, scale());
    const Screen::Picture text =
        screen.capture(window, labels.x, labels.y, labels.width, labels.height);
    ASSERT_EQ(text.width, labels.width);
    const std::uint32_t background = text.at(1, 1);
    const double repeated = repeatedInkColumns(text, background);
    EXPECT_LT(repeated, 0.2) << "text enlarged from logical pixels at " << factor;

    // A click on a mark of the DPI slider, then on Apply, at device pixels.
    const Point mark = device(centreOf(layout.mainLayout[kLevel0Value4]));
    screen.click(window, mark.x, mark.y);
    const Point apply = device(centreOf(layout.mainLayout[kApply]));
    screen.click(window, apply.x, apply.y);
    EXPECT_TRUE(mouse->waitForLine("feature 07 09 00 C0 00 00 00 00 00"));
    EXPECT_TRUE(mouse->waitForLine(kFireTimeReport)) << "the rest of the send step";

    // The function popup opens under button 2's label, at twice its size.
    const SkinEntry& label = layout.mainLayout[main_entry::kFirstFunctionLabel + 1];
    const Point labelCentre = device(centreOf(label));
    screen.click(window, labelCentre.x, labelCentre.y);
    const auto menu = screen.waitForViewable("MainMenuDlg");
    ASSERT_TRUE(menu && menu->viewable) << "the function popup did not open";
    int menuX = 0, menuY = 0, windowX = 0, windowY = 0;
    Window child = 0;
    Display* display = XOpenDisplay(xvfb.display().c_str());
    XTranslateCoordinates(display, menu->window, DefaultRootWindow(display), 0, 0, &menuX, &menuY,
                          &child);
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &windowX, &windowY,
                          &child);
    XCloseDisplay(display);
    const DecodedImage menuMask = skinImage(skin_file::kMenuMask);
    const DeviceRect labelRect = deviceRect(label.x, label.y, label.width, label.height, scale());
    EXPECT_NEAR(menuX, windowX + labelRect.x, 1);
    EXPECT_NEAR(menuY, windowY + labelRect.y + labelRect.height, 1);
    EXPECT_NEAR(menu->width, menuMask.width * scale(), 1);
    // Its third row (middle click), at device pixels, chooses and closes it.
    const int row = static_cast<int>(menu->height / 10);
    screen.moveTo(menu->window, menu->width / 2, 2 * row + row / 2);
    screen.click(menu->window, menu->width / 2, 2 * row + row / 2);
    const auto closed = screen.waitForViewable("MainMenuDlg", false);
    ASSERT_FALSE(closed && closed->viewable) << "a choice closes the popup";

    // A click on the advanced tab.
    const Point tab = device(centreOf(layout.mainLayout[kAdvancedTab]));
    screen.click(window, tab.x, tab.y);
    EXPECT_GT(pageShare(advancedPage, mainPage), 0.98) << "the advanced page";

    shown.program->signal(SIGTERM);
    EXPECT_EQ(shown.program->wait(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, HighDpiWindowTest, ::testing::Values(2.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param == 2.0 ? std::string("Two")
                                                      : std::string("OneAndAHalf");
                         });

}  // namespace
}  // namespace tarvik
