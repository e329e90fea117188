#include "app/qt/qt_canvas.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <climits>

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
