// The function popups and the left-click warning of tarvik-mouse running
// natively on Wayland: weston runs as a client of the test's X server, the
// program on Qt's Wayland platform. The pointer and keys go in through XTest
// on weston's output window, and what shows is read from it: a popup must
// open under the label it was asked for, as on X11, although the compositor
// places the main window where it likes.
#include "tests/app/qt/window_end_to_end.h"
#include "tests/support/weston_server.h"
#include "ui/skin/skin_roles.h"

// X11 last: its macros would clash with the headers above.
#include <X11/keysym.h>

namespace tarvik {
namespace {

constexpr std::size_t kFirstFunctionLabel = 25;  // 25-32: buttons 1-8
constexpr std::int32_t kMenuRows = 10;
constexpr std::int32_t kSubMenuMaskRows = 12;  // the second level's images hold this many
constexpr std::int32_t kShortcutsRow = 10;     // its second level opens level with the first
constexpr std::int32_t kShortcutItems = 10;
constexpr std::int32_t kPasteItem = 2;  // code 32
constexpr std::int32_t kThreshold = 8;  // colour tolerance of a pixel read back
// Pixels where a popup differs from the window under it, enough to tell
// whether it shows.
constexpr std::size_t kEnoughToTell = 200;
constexpr int kOutputWidth = 1280, kOutputHeight = 1024;

// Points of a popup's rows near their left and right ends, where the row
// images show (their borders, separators and marks) and no row's centred
// text does.
std::vector<Point> rowEnds(std::int32_t width, std::int32_t rows, std::int32_t rowHeight) {
    std::vector<Point> points;
    for (std::int32_t y = 0; y < rows * rowHeight; ++y) {
        for (std::int32_t x = 0; x < width / 6; ++x) {
            points.push_back({x, y});
            points.push_back({width - 1 - x, y});
        }
    }
    return points;
}

// Of `points`, those where `image` changes sharply (from the pixel two to
// the left or two above): they pin the image's place on the screen, where a
// point in a plain area would match a little to the side just as well.
std::vector<Point> edgePoints(const DecodedImage& image, const std::vector<Point>& points) {
    std::vector<Point> edges;
    for (const Point& p : points) {
        const std::uint32_t here = image.pixel(p.x, p.y) & 0xFFFFFF;
        if ((p.x >= 2 && !closeColours(here, image.pixel(p.x - 2, p.y) & 0xFFFFFF, 48)) ||
            (p.y >= 2 && !closeColours(here, image.pixel(p.x, p.y - 2) & 0xFFFFFF, 48))) {
            edges.push_back(p);
        }
    }
    return edges;
}

// Where the screen shows `image`: the first top-left corner at which nearly
// all `points` of it match.
std::optional<Point> findImage(const Screen::Picture& picture, const DecodedImage& image,
                               const std::vector<Point>& points) {
    const std::size_t allowed = points.size() / 50;  // the pointer may cover some
    for (int y = 0; y + image.height <= picture.height; ++y) {
        for (int x = 0; x + image.width <= picture.width; ++x) {
            std::size_t misses = 0;
            for (const Point& p : points) {
                if (!closeColours(picture.at(x + p.x, y + p.y), image.pixel(p.x, p.y) & 0xFFFFFF,
                                  kThreshold) &&
                    ++misses > allowed) {
                    break;
                }
            }
            if (misses <= allowed) {
                return Point{x, y};
            }
        }
    }
    return std::nullopt;
}

// An image as the screen would show it at a place.
struct Placed {
    const DecodedImage& image;
    Point at;
    std::optional<std::uint32_t> pixelAt(int x, int y) const {
        x -= at.x;
        y -= at.y;
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
            return std::nullopt;
        }
        return image.pixel(x, y) & 0xFFFFFF;
    }
};

// Of the `points` of `top` where it clearly differs from what shows below it,
// the share that the screen shows as in `top`: near 1 when it shows there,
// near 0 when it does not.
PageMatch matchAt(const Screen::Picture& picture, const Placed& top, const Placed& below,
                  const std::vector<Point>& points) {
    PageMatch match;
    std::size_t same = 0;
    for (const Point& p : points) {
        const int x = top.at.x + p.x, y = top.at.y + p.y;
        const auto under = below.pixelAt(x, y);
        const std::uint32_t expected = top.image.pixel(p.x, p.y) & 0xFFFFFF;
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height || !under ||
            closeColours(expected, *under, 3 * kThreshold)) {
            continue;
        }
        ++match.telling;
        same += closeColours(picture.at(x, y), expected, kThreshold) ? 1 : 0;
    }
    match.share =
        match.telling ? static_cast<double>(same) / static_cast<double>(match.telling) : 0;
    return match;
}

class WaylandPopupEndToEndTest : public WindowEndToEndTest {
  protected:
    void SetUp() override {
        WindowEndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(screen.open());
        if (!screen.hasXTest()) {
            GTEST_SKIP() << "the X server has no XTest";
        }
        if (!WestonServer::installed()) {
            GTEST_SKIP() << "weston is not installed (scripts/setup-debian.sh installs it): the "
                            "window is not tried on Wayland";
        }
        weston = std::make_unique<WestonServer>(xvfb.display(), runtime(), folder.path() / "home",
                                                kOutputWidth, kOutputHeight);
        const bool shown = weston->ready() && eventually([&] {
                               output = screen.findClass(WestonServer::kOutputClass);
                               XWindowAttributes attributes;
                               return output &&
                                      XGetWindowAttributes(screen.display(), output, &attributes) &&
                                      attributes.map_state == IsViewable;
                           });
        if (!shown) {
            GTEST_SKIP() << "weston did not start on the test's X server, so the window is not "
                            "tried on Wayland. Its log:\n"
                         << weston->log();
        }
        layout = layouts();
        mainPage = skinImage(skin_file::kMainNormal);
        menu = skinImage(skin_file::kMenuNormal);
        subMenu = skinImage(skin_file::kSubMenuNormal);
        for (const DecodedImage* image : {&mainPage, &menu, &subMenu}) {
            ASSERT_FALSE(image->empty());
        }
    }

    // tarvik-mouse on the compositor, its first configuration sent, and
    // where the compositor put its window.
    std::unique_ptr<Program> startOnWayland() {
        auto program = std::make_unique<Program>(
            std::vector<std::string>{TARVIK_MOUSE_PROGRAM, "--folder", pathToUtf8(folder.path()),
                                     "--virtual-mouse", socket()},
            xvfb.display(), pathToUtf8(runtime()),
            DisplayProgram::Environment{{"WAYLAND_DISPLAY", WestonServer::kSocket},
                                        {"QT_QPA_PLATFORM", "wayland"}});
        EXPECT_TRUE(mouse->waitForLine(kFireTimeReport)) << "no first send step";
        const DecodedImage mask = skinImage(skin_file::kMainMask);
        const std::vector<Point> points =
            edgePoints(mainPage, plainPixels(layout, maskRegion(mask), mask.width, mask.height));
        // A few hundred, spread over the window, tell it apart from anything else.
        std::vector<Point> sample;
        for (std::size_t i = 0; i < points.size(); i += points.size() / 400 + 1) {
            sample.push_back(points[i]);
        }
        eventually([&] {
            window = findImage(capture(), mainPage, sample);
            return window.has_value();
        });
        return program;
    }

    Screen::Picture capture() { return screen.capture(output, 0, 0, kOutputWidth, kOutputHeight); }

    // The pointer comes to rest at a point of the output: a window that it
    // enters there sees it move.
    void hover(Point at) {
        screen.moveTo(output, at.x - 1, at.y);
        screen.moveTo(output, at.x, at.y);
    }
    void click(Point at) {
        hover(at);
        screen.click(output, at.x, at.y);
    }
    Point onWindow(Point at) const { return {window->x + at.x, window->y + at.y}; }
    Point onWindow(const SkinEntry& entry) const { return onWindow(centreOf(entry)); }
    // Where a popup asked for at `entry` belongs: at the label's bottom-left corner.
    Point under(const SkinEntry& entry) const {
        return onWindow(Point{entry.x, entry.y + entry.height});
    }

    // Waits until the screen shows `image` at `at` over the main window (or,
    // when `shown` is false, no longer does); the last match.
    PageMatch waitFor(const DecodedImage& image, Point at, const std::vector<Point>& points,
                      bool shown = true) {
        PageMatch match;
        eventually(
            [&] {
                match = matchAt(capture(), {image, at}, {mainPage, *window}, points);
                return shown ? match.share > 0.9 : match.share < 0.5;
            },
            10s);
        EXPECT_GT(match.telling, kEnoughToTell) << "the image hardly differs from the window";
        return match;
    }
    // Where the screen shows `image` relative to the main window, to say
    // where a popup went instead.
    std::string whereShown(const DecodedImage& image, const std::vector<Point>& points) {
        const auto found = findImage(capture(), image, edgePoints(image, points));
        if (!found) {
            return "nowhere on the screen";
        }
        return "at (" + std::to_string(found->x - window->x) + ", " +
               std::to_string(found->y - window->y) + ") of the main window";
    }

    SkinLayouts layout;
    Screen screen{xvfb.display()};
    std::unique_ptr<WestonServer> weston;
    Window output = 0;
    std::optional<Point> window;  // the main window's top-left corner on the output
    DecodedImage mainPage, menu, subMenu;
};

TEST_F(WaylandPopupEndToEndTest, BothLevelsOpenUnderTheLabelAndTheChoiceIsSentOnApply) {
    auto program = startOnWayland();
    ASSERT_TRUE(window) << "the main window does not show on the compositor's output";
    const std::int32_t rowHeight = menu.height / kMenuRows;
    const std::int32_t itemHeight = subMenu.height / kSubMenuMaskRows;
    const std::vector<Point> menuPoints = rowEnds(menu.width, kMenuRows, rowHeight);
    const std::vector<Point> subMenuPoints = rowEnds(subMenu.width, kShortcutItems, itemHeight);

    const SkinEntry& label = layout.mainLayout[kFirstFunctionLabel + 1];  // button 2
    click(onWindow(label));
    const Point first = under(label);
    EXPECT_GT(waitFor(menu, first, menuPoints).share, 0.9)
        << "the first level opens under the label; it shows " << whereShown(menu, menuPoints);

    // The pointer on the group row opens its second level beside the first.
    hover({first.x + menu.width / 2, first.y + (kShortcutsRow - 1) * rowHeight + rowHeight / 2});
    const Point second{first.x + menu.width, first.y};
    EXPECT_GT(waitFor(subMenu, second, subMenuPoints).share, 0.9)
        << "the second level opens beside the first; it shows "
        << whereShown(subMenu, subMenuPoints);

    // Into the second level across its side, then up to Paste.
    const int across = second.x + subMenu.width / 2;
    hover({across, first.y + (kShortcutsRow - 1) * rowHeight + rowHeight / 2});
    click({across, second.y + (kPasteItem - 1) * itemHeight + itemHeight / 2});
    EXPECT_LT(waitFor(menu, first, menuPoints, false).share, 0.5) << "the choice closes the popups";
    EXPECT_LT(waitFor(subMenu, second, subMenuPoints, false).share, 0.5);

    click(onWindow(layout.mainLayout[kApply]));
    EXPECT_TRUE(mouse->waitForLine("feature 07 10 02 1F 00 00 00 00 00"))
        << "button 2 is given to the host";
    ASSERT_TRUE(mouse->waitForLine(kFireTimeReport)) << "the rest of the send step";
    // The settings file is written once the mouse has its reports.
    std::string stored;
    eventually(
        [&] {
            stored = loadIniFileOrEmpty(folder.path() / "config.ini").read("Config1", "K2", 8);
            return stored == "32";
        },
        10s);
    EXPECT_EQ(stored, "32") << "Paste stored for button 2";

    program->signal(SIGTERM);
    EXPECT_EQ(program->wait(10s), 0);
}

TEST_F(WaylandPopupEndToEndTest, TheWarningOpensUnderTheLabelAndTakesTheKeys) {
    struct Messages final : SkinMessageSink {
        void showSkinMessage(std::string_view text) override { ADD_FAILURE() << text; }
    } messages;
    SkinLayouts warningLayouts;
    ASSERT_EQ(LoadWarningLayout(skins(), UiLanguage::English, warningLayouts, messages),
              LayoutLoad::Loaded);
    const auto& entries = warningLayouts.warningLayout;
    const DecodedImage warning = skinImage(skin_file::kWarningNormal);
    const DecodedImage warningMask = skinImage(skin_file::kWarningMask);
    ASSERT_FALSE(warning.empty());
    // The dialog's own pixels, away from its texts and the looks of its buttons.
    const SpanRegion shape = maskRegion(warningMask);
    std::vector<Point> warningPoints;
    for (int y = 0; y < warningMask.height; y += 2) {
        for (int x = 0; x < warningMask.width; x += 2) {
            const bool nearEntry = std::any_of(entries.begin(), entries.end(), [&](auto& entry) {
                return x >= entry.x - 3 && x < entry.x + entry.width + 3 && y >= entry.y - 3 &&
                       y < entry.y + entry.height + 3;
            });
            if (shape.contains(x, y) && !nearEntry) {
                warningPoints.push_back({x, y});
            }
        }
    }
    const std::vector<Point> menuPoints = rowEnds(menu.width, kMenuRows, menu.height / kMenuRows);

    auto program = startOnWayland();
    ASSERT_TRUE(window) << "the main window does not show on the compositor's output";
    // The shipped configuration gives only button 1 the left click.
    const SkinEntry& label = layout.mainLayout[kFirstFunctionLabel];
    const Point at = under(label);
    click(onWindow(label));
    EXPECT_GT(waitFor(warning, at, warningPoints).share, 0.9)
        << "the warning opens under the label; it shows " << whereShown(warning, warningPoints);

    // Escape reaches it: cancelled, and no popup opens.
    const KeyCode escape = XKeysymToKeycode(screen.display(), XK_Escape);
    XTestFakeKeyEvent(screen.display(), escape, True, CurrentTime);
    XTestFakeKeyEvent(screen.display(), escape, False, CurrentTime);
    XSync(screen.display(), False);
    EXPECT_LT(waitFor(warning, at, warningPoints, false).share, 0.5) << "Escape cancels";
    EXPECT_LT(matchAt(capture(), {menu, at}, {mainPage, *window}, menuPoints).share, 0.5);

    // OK goes on to the popup, in the same place.
    click(onWindow(label));
    ASSERT_GT(waitFor(warning, at, warningPoints).share, 0.9);
    const SkinEntry& ok = entries[warning_entry::kGoOn];
    click({at.x + ok.x + ok.width / 2, at.y + ok.y + ok.height / 2});
    EXPECT_GT(waitFor(menu, at, menuPoints).share, 0.9)
        << "OK opens the first level under the label; it shows " << whereShown(menu, menuPoints);

    program->signal(SIGTERM);
    EXPECT_EQ(program->wait(10s), 0);
}

}  // namespace
}  // namespace tarvik
