#include "app/win32/gdi_canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/skin/device_scale.h"

namespace tarvik {
namespace {

constexpr std::uint32_t rgb(std::uint32_t pixel) {
    return pixel & 0x00FFFFFFu;
}

// Every pixel a different colour, so a block copied from the wrong place shows.
DecodedImage numberedImage(int width, int height) {
    DecodedImage image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.pixels.push_back(opaquePixel(static_cast<std::uint8_t>(x * 8),
                                               static_cast<std::uint8_t>(y * 8), 0x5A));
        }
    }
    return image;
}

DecodedImage plainImage(int width, int height, std::uint32_t colour) {
    return DecodedImage{
        width, height,
        std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), colour)};
}

class GdiCanvasTest : public ::testing::Test {
  protected:
    GdiFonts fonts_;
};

TEST_F(GdiCanvasTest, CopiesTheBlockToTheSamePlaceAndCutsItToImageAndCanvas) {
    const DecodedImage image = numberedImage(20, 10);
    struct Case {
        const char* what;
        CanvasRect block;
        CanvasRect expected;  // the pixels that must come from the image
    };
    const Case cases[] = {
        {"inside", {5, 2, 8, 4}, {5, 2, 8, 4}},
        {"past the image's right and bottom", {15, 6, 10, 10}, {15, 6, 5, 4}},
        {"before the left and top", {-3, -2, 6, 5}, {0, 0, 3, 3}},
        {"past the canvas", {10, 3, 30, 30}, {10, 3, 6, 5}},
        {"empty", {4, 4, 0, 3}, {0, 0, 0, 0}},
        {"huge", {1, 1, INT32_MAX, INT32_MAX}, {1, 1, 15, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GdiCanvas canvas(16, 8, fonts_);
        ASSERT_TRUE(canvas.valid());
        canvas.copyBlock(image, c.block);
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const bool copied = x >= c.expected.x && x < c.expected.x + c.expected.width &&
                                    y >= c.expected.y && y < c.expected.y + c.expected.height;
                ASSERT_EQ(canvas.pixel(x, y), copied ? rgb(image.pixel(x, y)) : 0u)
                    << x << "," << y;
            }
        }
    }
}

TEST_F(GdiCanvasTest, AnEmptyImageOrCanvasDrawsNothing) {
    GdiCanvas canvas(4, 4, fonts_);
    canvas.copyBlock(DecodedImage{}, {0, 0, 4, 4});
    EXPECT_EQ(canvas.pixel(0, 0), 0u);

    GdiCanvas none(0, 5, fonts_);
    EXPECT_FALSE(none.valid());
    none.copyBlock(plainImage(2, 2, opaquePixel(1, 2, 3)), {0, 0, 2, 2});
    none.drawText(0, 0, "M", {}, {0, 0, 5, 5});
    EXPECT_EQ(none.measureText("M"), TextSize{});
}

// Text in red on blue: returns the pixels that changed, and whether any of
// them lies outside the clip.
struct TextResult {
    int changed = 0;
    int outsideClip = 0;
    int strongRed = 0;  // pixels near the text colour
};

TextResult drawOnBlue(const GdiFonts& fonts, TextFont font, std::string_view text,
                      const CanvasRect& clip) {
    GdiCanvas canvas(60, 30, fonts);
    constexpr std::uint32_t kBlue = opaquePixel(0, 0, 200);
    canvas.copyBlock(plainImage(60, 30, kBlue), {0, 0, 60, 30});
    canvas.setFont(font);
    canvas.drawText(2, 2, text, TextColour{255, 0, 0}, clip);
    TextResult result;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const std::uint32_t pixel = canvas.pixel(x, y);
            if (pixel == rgb(kBlue)) {
                continue;
            }
            ++result.changed;
            const bool inside =
                x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height;
            result.outsideClip += inside ? 0 : 1;
            result.strongRed += redOf(pixel) >= 200 && blueOf(pixel) <= 60 ? 1 : 0;
        }
    }
    return result;
}

TEST_F(GdiCanvasTest, TextIsDrawnInItsColourOnATransparentBackgroundInsideTheClipOnly) {
    const CanvasRect whole{0, 0, 60, 30};
    const TextResult free = drawOnBlue(fonts_, TextFont::English, "MMMMMM", whole);
    EXPECT_GT(free.strongRed, 0);
    // A transparent background: most of the text's cell keeps the blue.
    EXPECT_LT(free.changed, 6 * 7 * 15);

    const CanvasRect clip{5, 4, 12, 6};
    const TextResult clipped = drawOnBlue(fonts_, TextFont::English, "MMMMMM", clip);
    EXPECT_GT(clipped.changed, 0);
    EXPECT_EQ(clipped.outsideClip, 0);
    EXPECT_LT(clipped.changed, free.changed);

    EXPECT_EQ(drawOnBlue(fonts_, TextFont::English, "MMMMMM", {5, 4, 0, 6}).changed, 0);

    const TextResult chinese = drawOnBlue(fonts_, TextFont::Chinese, "中文", clip);
    EXPECT_GT(chinese.changed, 0);
    EXPECT_EQ(chinese.outsideClip, 0);
}

TEST_F(GdiCanvasTest, FontsHaveTheirCellHeightAndMeasureTheText) {
    GdiCanvas canvas(10, 10, fonts_);
    canvas.setFont(TextFont::English);
    const TextSize one = canvas.measureText("M");
    EXPECT_EQ(one.height, 15);
    EXPECT_GT(one.width, 0);
    // Monospaced: every character as wide as any other.
    EXPECT_EQ(canvas.measureText("Mi.W").width, 4 * one.width);
    EXPECT_EQ(canvas.measureText("").width, 0);

    canvas.setFont(TextFont::Chinese);
    const TextSize chinese = canvas.measureText("中文");
    // 12 in SimSun; a stand-in face's cell holds 12-pixel characters.
    EXPECT_GE(chinese.height, 12);
    EXPECT_GT(chinese.width, canvas.measureText("a").width * 2 - 1);
}

TEST_F(GdiCanvasTest, EachFontGetsAnInstalledFaceOfItsList) {
    GdiCanvas canvas(10, 10, fonts_);
    for (const TextFont font : {TextFont::English, TextFont::Chinese}) {
        canvas.setFont(font);
        wchar_t face[LF_FACESIZE] = {};
        ASSERT_GT(GetTextFaceW(canvas.dc(), LF_FACESIZE, face), 0);
        EXPECT_EQ(std::wstring(face), fonts_.faceName(font))
            << "GDI substituted another face for the one asked for";
    }
}

TEST(ChineseFontWidth, OnlySimSunTakesTheFontTablesWidth) {
    const struct {
        const wchar_t* face;
        std::int32_t width;
    } cases[] = {
        {L"\u5B8B\u4F53", kSimSunWidth},  // SimSun by its Chinese name
        {L"SimSun", kSimSunWidth},
        {L"simsun", kSimSunWidth},
        {L"NSimSun", 0},
        {L"WenQuanYi Zen Hei", 0},
        {L"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chineseFontWidth(c.face), c.width) << std::wstring(c.face).size();
    }
}

// In SimSun the font is made as the font table says; in any face standing in
// for it, the characters keep that face's proportions at SimSun's character
// size: neither stretched to SimSun's width nor shrunk into its cell.
TEST_F(GdiCanvasTest, TheChineseFontIsNeitherSqueezedNorShrunkInAFaceOtherThanSimSun) {
    GdiCanvas canvas(10, 10, fonts_);
    canvas.setFont(TextFont::Chinese);
    wchar_t face[LF_FACESIZE] = {};
    ASSERT_GT(GetTextFaceW(canvas.dc(), LF_FACESIZE, face), 0);
    const bool simSun = chineseFontWidth(face) == kSimSunWidth;
    LOGFONTW made{};
    ASSERT_GT(GetObjectW(fonts_.font(TextFont::Chinese), sizeof made, &made), 0);
    EXPECT_EQ(made.lfWidth, simSun ? kSimSunWidth : 0);
    EXPECT_EQ(made.lfHeight, simSun ? kChineseFontHeight : -kChineseFontHeight);

    // SimSun's characters are 12 pixels wide; a stand-in's about as much.
    const std::int32_t oneCharacter = canvas.measureText("宏").width;
    EXPECT_GE(oneCharacter, kChineseFontHeight - 2) << "shrunk";
    EXPECT_LE(oneCharacter, kChineseFontHeight + 1) << "stretched";
    EXPECT_EQ(canvas.measureText("宏编辑").width, 3 * oneCharacter);
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// At a window DPI of 192 (and 144) the canvas has the window's device pixels:
// blocks are the device pixels of their logical rectangle, and text is
// drawn in fonts made at that size, not enlarged from logical pixels.
TEST(GdiCanvasAtAScale, BlocksAndTextAreDrawnAtDevicePixels) {
    for (const double scale : {2.0, 1.5}) {
        SCOPED_TRACE(scale);
        GdiFonts fonts(scale);
        EXPECT_EQ(fonts.scale(), scale);
        const int width = deviceCoordinate(16, scale), height = deviceCoordinate(8, scale);
        GdiCanvas canvas(width, height, fonts);
        ASSERT_TRUE(canvas.valid());
        EXPECT_EQ(canvas.scale(), scale);
        const DecodedImage image = numberedImage(width, height);
        canvas.copyBlock(image, {2, 1, 5, 3});
        const DeviceRect block = deviceRect(2, 1, 5, 3, scale);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= block.x && x < block.x + block.width && y >= block.y &&
                                    y < block.y + block.height;
                ASSERT_EQ(canvas.pixel(x, y), inside ? rgb(image.pixel(x, y)) : 0u)
                    << x << "," << y;
            }
        }
        // The English cell, measured back in logical pixels, stays about
        // 15 high; the font itself is as many device pixels high as the
        // scale makes it.
        GdiCanvas text(deviceCoordinate(80, scale), deviceCoordinate(20, scale), fonts);
        text.setFont(TextFont::English);
        const TextSize size = text.measureText("MMMM");
        EXPECT_NEAR(size.height, kEnglishFontCellHeight, 1);
        EXPECT_NEAR(size.width, 4 * kEnglishFontCharacterWidth, 2);
        LOGFONTW made{};
        ASSERT_GT(GetObjectW(fonts.font(TextFont::English), sizeof made, &made), 0);
        EXPECT_EQ(made.lfHeight, deviceCoordinate(kEnglishFontCellHeight, scale));
    }
    // Made again for another scale.
    GdiFonts fonts;
    fonts.setScale(2.0);
    LOGFONTW made{};
    ASSERT_GT(GetObjectW(fonts.font(TextFont::English), sizeof made, &made), 0);
    EXPECT_EQ(made.lfHeight, 2 * kEnglishFontCellHeight);
}

}  // namespace
}  // namespace tarvik
