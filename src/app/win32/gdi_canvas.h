// The Windows front end's Canvas: GDI drawing into a 32-bit top-down DIB
// section selected into a memory DC, which the window copies to the screen
// with BitBlt.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/canvas.h"

namespace tarvik {

// The Chinese text font's height, and its character width when the face is
// SimSun. In another face, the characters are that high and as wide as the
// face makes them.
constexpr std::int32_t kChineseFontHeight = 12;
constexpr std::int32_t kSimSunWidth = 6;

// The width the Chinese text font is made with once GDI has chosen `face`:
// SimSun's own width for SimSun (by either of its names), else 0, the
// face's natural width.
std::int32_t chineseFontWidth(std::wstring_view face);

// The two text fonts, created at start-up and kept for the program's life,
// in device pixels of the window's scale (made again when it changes). Each
// takes the first of its faces that is installed: the English one Consolas,
// the Chinese one SimSun, each with fallbacks for systems (and Wine) without
// them.
class GdiFonts {
  public:
    explicit GdiFonts(double scale = 1.0);
    ~GdiFonts();
    GdiFonts(const GdiFonts&) = delete;
    GdiFonts& operator=(const GdiFonts&) = delete;

    // The fonts for another scale; handles from font() before are deleted.
    void setScale(double scale);
    double scale() const { return scale_; }
    HFONT font(TextFont which) const { return fonts_[index(which)]; }
    // The face asked for: the first installed one of the font's list.
    const std::wstring& faceName(TextFont which) const { return faces_[index(which)]; }

  private:
    static std::size_t index(TextFont which) { return which == TextFont::English ? 0 : 1; }
    void create();
    void destroy();

    double scale_ = 1.0;
    std::array<HFONT, 2> fonts_{};
    std::array<std::wstring, 2> faces_;
};

class GdiCanvas final : public Canvas {
  public:
    // A black canvas of the given size in device pixels, drawn at the fonts'
    // scale. It is unusable (valid() is false, and drawing does nothing) only
    // when the size is not positive or GDI has no resources left.
    GdiCanvas(std::int32_t width, std::int32_t height, const GdiFonts& fonts);
    ~GdiCanvas() override;
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    bool valid() const { return bits_ != nullptr; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    // The memory DC, for BitBlt to the window.
    HDC dc() const { return dc_; }
    // The pixel at device pixel x, y as 0x00RRGGBB (GDI's text output leaves the top byte
    // undefined, so it is cleared here); 0 outside the canvas.
    std::uint32_t pixel(std::int32_t x, std::int32_t y) const;

    double scale() const override { return scale_; }
    void copyBlock(const DecodedImage& image, const CanvasRect& rect) override;
    void copyPlacedBlock(const DecodedImage& image, std::int32_t x, std::int32_t y,
                         const CanvasRect& rect) override;
    void setFont(TextFont font) override;
    TextSize measureText(std::string_view utf8) override;
    void drawText(std::int32_t x, std::int32_t y, std::string_view utf8, TextColour colour,
                  const CanvasRect& clip) override;

  private:
    std::uint32_t* row(std::int32_t y) const {
        return bits_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }

    const GdiFonts& fonts_;
    double scale_ = 1.0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ originalBitmap_ = nullptr;
    HGDIOBJ originalFont_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};

}  // namespace tarvik
