#include "app/qt/qt_canvas.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "ui/skin/device_scale.h"

#include "tests/app/qt/qt_test_application.h"

namespace tarvik {
namespace {

constexpr QRgb kBackground = 0xFF102030;

class QtCanvasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testApplication();
        target_.fill(kBackground);
    }

    // A 4 x 3 image whose every pixel is different: 0xFF0000yx + 0x40.
    static DecodedImage numberedImage() {
        DecodedImage image{4, 3, {}};
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                image.pixels.push_back(
                    opaquePixel(0x40, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x)));
            }
        }
        return image;
    }

    int changedPixels(const QRect& area) const {
        int changed = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                changed += target_.pixel(x, y) != kBackground;
            }
        }
        return changed;
    }

    QImage target_{8, 6, QImage::Format_RGB32};
};

TEST_F(QtCanvasTest, CopyBlockCopiesTheBlockAtItsOwnPlaceAndNothingElse) {
    const DecodedImage image = numberedImage();
    {
        QtCanvas canvas(target_);
        canvas.copyBlock(image, {1, 1, 2, 2});
    }
    for (int y = 0; y < target_.height(); ++y) {
        for (int x = 0; x < target_.width(); ++x) {
            const bool inBlock = x >= 1 && x < 3 && y >= 1 && y < 3;
            const QRgb expected = inBlock ? image.pixel(x, y) : kBackground;
            EXPECT_EQ(target_.pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(QtCanvasTest, CopyBlockLeavesOutWhatLiesOutsideTheImageOrTheCanvas) {
    const DecodedImage image = numberedImage();
    QImage small(3, 2, QImage::Format_RGB32);
    small.fill(kBackground);
    {
        QtCanvas canvas(small);
        // Reaches past the canvas (3 x 2) and starts left of the image.
        canvas.copyBlock(image, {-2, 0, 10, 10});
    }
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(small.pixel(x, y), image.pixel(x, y)) << x << "," << y;
        }
    }
    {
        QtCanvas canvas(target_);
        canvas.copyBlock(image, {4, 0, 3, 3});  // right of the image's 4 columns
    }
    EXPECT_EQ(changedPixels(target_.rect()), 0);
}

TEST_F(QtCanvasTest, RectanglesNearTheInt32LimitsAreCutWithoutWrapping) {
    const DecodedImage image = numberedImage();
    {
        QtCanvas canvas(target_);
        // Reaches to the end of the range: the part in the image is copied.
        canvas.copyBlock(image, {2, 1, INT_MAX, INT_MAX});
        // Wholly beyond the canvas, or ending before it.
        canvas.copyBlock(image, {INT_MAX, INT_MAX, INT_MAX, INT_MAX});
        canvas.copyBlock(image, {INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    }
    EXPECT_EQ(changedPixels(target_.rect()), 4);
    EXPECT_EQ(target_.pixel(3, 2), image.pixel(3, 2));

    QImage text(120, 40, QImage::Format_RGB32);
    text.fill(kBackground);
    const auto changedText = [&text] {
        int changed = 0;
        for (int y = 0; y < text.height(); ++y) {
            for (int x = 0; x < text.width(); ++x) {
                changed += text.pixel(x, y) != kBackground;
            }
        }
        return changed;
    };
    {
        QtCanvas canvas(text);
        canvas.drawText(INT_MAX, INT_MAX, "far", {255, 255, 0}, {0, 0, INT_MAX, INT_MAX});
        canvas.drawText(INT_MIN, 2, "far", {255, 255, 0}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    }
    EXPECT_EQ(changedText(), 0);
    {
        QtCanvas canvas(text);
        canvas.drawText(4, 2, "WW", {255, 255, 0}, {2, 0, INT_MAX, INT_MAX});
    }
    EXPECT_GT(changedText(), 10);
}

TEST_F(QtCanvasTest, EmptyOrShortImagesDrawNothing) {
    DecodedImage shortOfPixels = numberedImage();
    shortOfPixels.pixels.resize(5);
    {
        QtCanvas canvas(target_);
        canvas.copyBlock(DecodedImage{}, {0, 0, 8, 6});
        canvas.copyBlock(shortOfPixels, {0, 0, 8, 6});
    }
    EXPECT_EQ(changedPixels(target_.rect()), 0);
}

TEST_F(QtCanvasTest, TextIsDrawnInItsColourInsideTheClipOnly) {
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(kBackground);
    {
        QtCanvas canvas(image);
        canvas.setFont(TextFont::English);
        const TextSize size = canvas.measureText("WWWWWWWW");
        EXPECT_GT(size.width, 40);
        EXPECT_GT(size.height, 8);
        // The text runs past the clip's right and bottom edges.
        canvas.drawText(2, 2, "WWWWWWWW", {255, 255, 0}, {0, 0, 30, 10});
    }
    int inside = 0, yellow = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == kBackground) {
                continue;
            }
            ASSERT_LT(x, 30) << "drawn outside the clip at " << x << "," << y;
            ASSERT_LT(y, 10) << "drawn outside the clip at " << x << "," << y;
            ++inside;
            yellow += image.pixel(x, y) == qRgb(255, 255, 0);
        }
    }
    EXPECT_GT(inside, 10);
    EXPECT_GT(yellow, 0);
}

TEST_F(QtCanvasTest, TheTwoTextFontsHaveTheirPixelSizes) {
    QtCanvas canvas(target_);
    // The English font fills the Windows program's cell: lines 15 pixels
    // high at most, characters 7 wide, so texts fit the entries made for it.
    const QFontMetrics cell(canvas.font(TextFont::English));
    EXPECT_LE(cell.height(), kEnglishFontCellHeight);
    EXPECT_GE(cell.height(), kEnglishFontCellHeight - 2);
    EXPECT_EQ(cell.horizontalAdvance(QLatin1Char('x')), kEnglishFontCharacterWidth);
    EXPECT_EQ(cell.horizontalAdvance("No other button is Left click. Continue?"),
              40 * kEnglishFontCharacterWidth);
    EXPECT_EQ(canvas.font(TextFont::Chinese).pixelSize(), 12);
    canvas.setFont(TextFont::Chinese);
    const TextSize chinese = canvas.measureText("宏编程");
    canvas.setFont(TextFont::English);
    const TextSize english = canvas.measureText("宏编程");
    EXPECT_GT(chinese.width, 0);
    EXPECT_NE(chinese, english);
}

// A logical canvas of 60 x 20 at a scale: white text on black.
QImage textAtScale(double scale, std::string_view text, TextSize* measured = nullptr) {
    QImage image(static_cast<int>(60 * scale + 0.5), static_cast<int>(20 * scale + 0.5),
                 QImage::Format_RGB32);
    image.fill(Qt::black);
    QtCanvas canvas(image, scale);
    canvas.setFont(TextFont::English);
    if (measured) {
        *measured = canvas.measureText(text);
    }
    canvas.drawText(1, 1, text, {255, 255, 255}, {0, 0, 60, 20});
    return image;
}

// The widths of the runs of ink (brighter than half) along a row.
std::vector<int> inkRuns(const QImage& image, int y) {
    std::vector<int> runs;
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) > 127) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    return runs;
}

// Colour changes between neighbours in a row: all of them, and those inside
// a 2 x 2 block (between x = 2k and 2k + 1).
std::pair<int, int> edgesAndEdgesInsideBlocks(const QImage& image) {
    int edgesInsideBlocks = 0, edges = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x + 1 < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(x + 1, y)) {
                ++edges;
                edgesInsideBlocks += x % 2 == 0;
            }
        }
    }
    return {edges, edgesInsideBlocks};
}

TEST_F(QtCanvasTest, AtScaleTwoTextIsDrawnAtDeviceResolutionNotDoubled) {
    TextSize measured;
    const QImage image = textAtScale(2.0, "Mg1WAx", &measured);
    // Measured in logical pixels, as at a scale of 1.
    EXPECT_EQ(measured.width, 6 * kEnglishFontCharacterWidth);
    EXPECT_LE(measured.height, kEnglishFontCellHeight);
    // A doubled picture changes colour only between 2 x 2 blocks; device
    // resolution text also has edges inside them.
    const auto [edges, edgesInsideBlocks] = edgesAndEdgesInsideBlocks(image);
    EXPECT_GT(edges, 50);
    EXPECT_GT(edgesInsideBlocks, edges / 4);
    const QImage doubled = textAtScale(1.0, "Mg1WAx").scaled(image.size());
    EXPECT_EQ(edgesAndEdgesInsideBlocks(doubled).second, 0);
    // The ink lies where the logical text does: from x 1 (device 2) on.
    for (int y = 0; y < image.height(); ++y) {
        ASSERT_EQ(image.pixel(0, y), qRgb(0, 0, 0));
        ASSERT_EQ(image.pixel(1, y), qRgb(0, 0, 0));
    }
}

TEST_F(QtCanvasTest, AtScaleOneAndAHalfEveryStrokeIsAsWideAsTheOthers) {
    // Enlarging a picture by 1.5 makes its one-pixel strokes one or two
    // pixels wide by turns; a font drawn at the scale keeps them alike.
    TextSize measured;
    const QImage image = textAtScale(1.5, "IIIIII", &measured);
    EXPECT_EQ(measured.width, 6 * kEnglishFontCharacterWidth);
    const QImage plain = textAtScale(1.0, "IIIIII");
    int inkHeight = 0, plainInkHeight = 0;
    for (int y = 0; y < image.height(); ++y) {
        inkHeight += !inkRuns(image, y).empty();
    }
    for (int y = 0; y < plain.height(); ++y) {
        plainInkHeight += !inkRuns(plain, y).empty();
    }
    EXPECT_GE(inkHeight, plainInkHeight * 4 / 3);  // a larger font, not the same one
    const std::vector<int> stems = inkRuns(image, image.height() / 2);
    ASSERT_EQ(stems.size(), 6u);
    for (const int stem : stems) {
        EXPECT_EQ(stem, stems.front());
    }
    // The measure tells: the picture at a scale of 1, enlarged, has unequal
    // stems.
    const QImage enlarged = plain.scaled(image.size());
    const std::vector<int> enlargedStems = inkRuns(enlarged, enlarged.height() / 2);
    EXPECT_NE(std::set<int>(enlargedStems.begin(), enlargedStems.end()).size(), 1u);
}

TEST_F(QtCanvasTest, AtAScaleBlocksAreTheDevicePixelsOfTheirLogicalRectangle) {
    // A device-size image (the cache's at that scale) of numbered pixels.
    for (const double scale : {2.0, 1.5}) {
        QImage image(static_cast<int>(8 * scale), static_cast<int>(6 * scale),
                     QImage::Format_RGB32);
        image.fill(kBackground);
        DecodedImage source{image.width(), image.height(), {}};
        for (int y = 0; y < source.height; ++y) {
            for (int x = 0; x < source.width; ++x) {
                source.pixels.push_back(
                    opaquePixel(0x40, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x)));
            }
        }
        {
            QtCanvas canvas(image, scale);
            EXPECT_EQ(canvas.scale(), scale);
            canvas.copyBlock(source, {1, 1, 3, 2});
        }
        const DeviceRect block = deviceRect(1, 1, 3, 2, scale);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool inside = x >= block.x && x < block.x + block.width && y >= block.y &&
                                    y < block.y + block.height;
                ASSERT_EQ(image.pixel(x, y), inside ? source.pixel(x, y) : kBackground)
                    << scale << ": " << x << "," << y;
            }
        }
    }
}

TEST_F(QtCanvasTest, APlacedBlockShowsTheImageFromItsCornerInsideTheRectangleOnly) {
    struct Case {
        const char* what;
        double scale;
        std::int32_t x, y;  // where the image's corner goes
        CanvasRect rect;
    };
    const Case cases[] = {
        {"inside", 1.0, 3, 2, {3, 2, 2, 2}},
        {"cut by the rectangle", 1.0, 1, 1, {2, 1, 8, 8}},
        {"corner left of and above the canvas", 1.0, -2, -1, {-2, -1, 4, 3}},
        {"far off", 1.0, INT_MAX - 1, INT_MAX - 1, {0, 0, INT_MAX, INT_MAX}},
        {"at a scale of 2", 2.0, 2, 1, {2, 1, 2, 2}},
    };
    const DecodedImage image = numberedImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage target(static_cast<int>(8 * c.scale), static_cast<int>(6 * c.scale),
                      QImage::Format_RGB32);
        target.fill(kBackground);
        {
            QtCanvas canvas(target, c.scale);
            canvas.copyPlacedBlock(image, c.x, c.y, c.rect);
        }
        const DeviceRect rect =
            deviceRect(c.rect.x, c.rect.y, c.rect.width, c.rect.height, c.scale);
        const std::int64_t left = deviceCoordinate(c.x, c.scale);
        const std::int64_t top = deviceCoordinate(c.y, c.scale);
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                const bool inRect = x >= rect.x && x < std::int64_t{rect.x} + rect.width &&
                                    y >= rect.y && y < std::int64_t{rect.y} + rect.height;
                const bool onImage =
                    x >= left && x < left + image.width && y >= top && y < top + image.height;
                const QRgb expected = inRect && onImage
                                          ? image.pixel(static_cast<std::int32_t>(x - left),
                                                        static_cast<std::int32_t>(y - top))
                                          : kBackground;
                ASSERT_EQ(target.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(FontChoice, TakesTheFirstInstalledFamilyElseTheFallback) {
    struct Case {
        QStringList installed;
        QString expected;
    };
    const QStringList preferred{"Consolas", "DejaVu Sans Mono"};
    const Case cases[] = {
        {{"Arial", "Consolas", "DejaVu Sans Mono"}, "Consolas"},
        {{"dejavu sans mono", "consolas"}, "Consolas"},
        {{"DejaVu Sans Mono"}, "DejaVu Sans Mono"},
        {{}, "DejaVu Sans Mono"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstInstalledFamily(preferred, c.installed), c.expected)
            << c.installed.join(",").toStdString();
    }
}

}  // namespace
}  // namespace tarvik
