#include "app/win32/gdi_canvas.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <initializer_list>

#include "core/text.h"
#include "ui/skin/device_scale.h"

namespace tarvik {

namespace {

std::wstring widen(std::string_view utf8) {
    const std::u16string text = utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

int CALLBACK noteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool faceInstalled(HDC dc, const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(dc, &wanted, noteFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The first installed face of the list, else the first (GDI then substitutes).
std::wstring firstInstalled(std::initializer_list<const wchar_t*> faces) {
    HDC dc = CreateCompatibleDC(nullptr);
    std::wstring chosen = *faces.begin();
    if (dc != nullptr) {
        for (const wchar_t* face : faces) {
            if (faceInstalled(dc, face)) {
                chosen = face;
                break;
            }
        }
        DeleteDC(dc);
    }
    return chosen;
}

// The face GDI took for `font`: the one asked for, or its substitute.
std::wstring selectedFace(HFONT font) {
    std::wstring face;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        return face;
    }
    const HGDIOBJ before = SelectObject(dc, font);
    wchar_t name[LF_FACESIZE] = {};
    if (GetTextFaceW(dc, LF_FACESIZE, name) > 0) {
        face = name;
    }
    SelectObject(dc, before);
    DeleteDC(dc);
    return face;
}

HFONT createChineseFont(std::int32_t height, std::int32_t width, const std::wstring& face) {
    return CreateFontW(height, width, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face.c_str());
}

LONG sumWithoutWrap(std::int32_t start, std::int32_t length) {
    return static_cast<LONG>(std::min<std::int64_t>(std::int64_t{start} + length, INT32_MAX));
}

}  // namespace

GdiFonts::GdiFonts(double scale) : scale_(usableDeviceScale(scale)) {
    faces_[0] =
        firstInstalled({L"Consolas", L"DejaVu Sans Mono", L"Liberation Mono", L"Courier New"});
    // SimSun by its Chinese name (Song typeface), then by its English one.
    faces_[1] = firstInstalled(
        {L"\u5B8B\u4F53", L"SimSun", L"WenQuanYi Zen Hei", L"\u6587\u6CC9\u9A7F\u6B63\u9ED1"});
    create();
}

void GdiFonts::setScale(double scale) {
    scale = usableDeviceScale(scale);
    if (scale == scale_) {
        return;
    }
    destroy();
    scale_ = scale;
    create();
}

void GdiFonts::create() {
    fonts_[0] =
        CreateFontW(deviceCoordinate(kEnglishFontCellHeight, scale_),
                    deviceCoordinate(kEnglishFontCharacterWidth, scale_), 0, 0, FW_NORMAL, FALSE,
                    FALSE, FALSE, ANSI_CHARSET, OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS,
                    DEFAULT_QUALITY, FIXED_PITCH | FF_ROMAN, faces_[0].c_str());
    const std::int32_t chineseHeight = deviceCoordinate(kChineseFontHeight, scale_);
    fonts_[1] = createChineseFont(chineseHeight, deviceCoordinate(kSimSunWidth, scale_), faces_[1]);
    // The size suits SimSun only, whose 12-pixel cell is all character.
    // Whatever face stands in for it (Wine, a Windows without it) keeps its
    // own proportions, at SimSun's character size (as the Qt program draws
    // it): squeezed into the width or the cell, it would be unreadable.
    if (fonts_[1] != nullptr && chineseFontWidth(selectedFace(fonts_[1])) != kSimSunWidth) {
        if (HFONT natural = createChineseFont(-chineseHeight, 0, faces_[1])) {
            DeleteObject(fonts_[1]);
            fonts_[1] = natural;
        }
    }
}

std::int32_t chineseFontWidth(std::wstring_view face) {
    // Face names are compared without regard to case, as GDI does.
    const auto same = [face](std::wstring_view name) {
        return std::equal(
            face.begin(), face.end(), name.begin(), name.end(),
            [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
    };
    return same(L"\u5B8B\u4F53") || same(L"SimSun") ? kSimSunWidth : 0;
}

GdiFonts::~GdiFonts() {
    destroy();
}

void GdiFonts::destroy() {
    for (HFONT& font : fonts_) {
        if (font != nullptr) {
            DeleteObject(font);
            font = nullptr;
        }
    }
}

GdiCanvas::GdiCanvas(std::int32_t width, std::int32_t height, const GdiFonts& fonts)
    : fonts_(fonts), scale_(fonts.scale()) {
    if (width <= 0 || height <= 0) {
        return;
    }
    dc_ = CreateCompatibleDC(nullptr);
    if (dc_ == nullptr) {
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ == nullptr || bits == nullptr) {
        return;
    }
    originalBitmap_ = SelectObject(dc_, bitmap_);
    originalFont_ = SelectObject(dc_, fonts_.font(TextFont::English));
    SetBkMode(dc_, TRANSPARENT);
    SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    width_ = width;
    height_ = height;
    bits_ = static_cast<std::uint32_t*>(bits);
}

GdiCanvas::~GdiCanvas() {
    if (dc_ != nullptr) {
        if (originalFont_ != nullptr) {
            SelectObject(dc_, originalFont_);
        }
        if (originalBitmap_ != nullptr) {
            SelectObject(dc_, originalBitmap_);
        }
        DeleteDC(dc_);
    }
    if (bitmap_ != nullptr) {
        DeleteObject(bitmap_);
    }
}

std::uint32_t GdiCanvas::pixel(std::int32_t x, std::int32_t y) const {
    if (!valid() || x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    GdiFlush();  // drawing still queued by GDI lands in the bits first
    return row(y)[x] & 0x00FFFFFFu;
}

void GdiCanvas::copyBlock(const DecodedImage& image, const CanvasRect& logical) {
    if (!valid() || image.empty()) {
        return;
    }
    const DeviceRect rect = deviceRect(logical.x, logical.y, logical.width, logical.height, scale_);
    // The block, cut to the image and to the canvas. 64-bit sums: a rectangle
    // near the int32 limits must not wrap.
    const std::int64_t left = std::max<std::int64_t>(rect.x, 0);
    const std::int64_t top = std::max<std::int64_t>(rect.y, 0);
    const std::int64_t right =
        std::min<std::int64_t>({std::int64_t{rect.x} + rect.width, image.width, width_});
    const std::int64_t bottom =
        std::min<std::int64_t>({std::int64_t{rect.y} + rect.height, image.height, height_});
    if (left >= right || top >= bottom) {
        return;
    }
    // The canvas is our own DIB section: the block goes straight into its
    // rows, in the same B, G, R, A layout as the decoded pixels.
    GdiFlush();
    const std::size_t count = static_cast<std::size_t>(right - left);
    for (std::int64_t y = top; y < bottom; ++y) {
        const std::uint32_t* from =
            image.pixels.data() + static_cast<std::size_t>(y) * image.width + left;
        std::memcpy(row(static_cast<std::int32_t>(y)) + left, from, count * sizeof(std::uint32_t));
    }
}

void GdiCanvas::copyPlacedBlock(const DecodedImage& image, std::int32_t x, std::int32_t y,
                                const CanvasRect& logical) {
    if (!valid() || image.empty()) {
        return;
    }
    const DeviceRect rect = deviceRect(logical.x, logical.y, logical.width, logical.height, scale_);
    const std::int64_t placedX = deviceCoordinate(x, scale_);
    const std::int64_t placedY = deviceCoordinate(y, scale_);
    // The block, cut to the placed image and to the canvas, in 64 bits.
    const std::int64_t left = std::max<std::int64_t>({rect.x, placedX, 0});
    const std::int64_t top = std::max<std::int64_t>({rect.y, placedY, 0});
    const std::int64_t right =
        std::min<std::int64_t>({std::int64_t{rect.x} + rect.width, placedX + image.width, width_});
    const std::int64_t bottom = std::min<std::int64_t>(
        {std::int64_t{rect.y} + rect.height, placedY + image.height, height_});
    if (left >= right || top >= bottom) {
        return;
    }
    GdiFlush();
    const std::size_t count = static_cast<std::size_t>(right - left);
    for (std::int64_t y = top; y < bottom; ++y) {
        const std::uint32_t* from = image.pixels.data() +
                                    static_cast<std::size_t>(y - placedY) * image.width +
                                    static_cast<std::size_t>(left - placedX);
        std::memcpy(row(static_cast<std::int32_t>(y)) + left, from, count * sizeof(std::uint32_t));
    }
}

void GdiCanvas::setFont(TextFont font) {
    if (valid()) {
        SelectObject(dc_, fonts_.font(font));
    }
}

TextSize GdiCanvas::measureText(std::string_view utf8) {
    if (!valid()) {
        return {};
    }
    const std::wstring text = widen(utf8);
    SIZE size{};
    if (!GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size)) {
        return {};
    }
    return {logicalLength(size.cx, scale_), logicalLength(size.cy, scale_)};
}

void GdiCanvas::drawText(std::int32_t x, std::int32_t y, std::string_view utf8, TextColour colour,
                         const CanvasRect& logicalClip) {
    if (!valid() || logicalClip.width <= 0 || logicalClip.height <= 0 || utf8.empty()) {
        return;
    }
    const std::wstring text = widen(utf8);
    const DeviceRect clip =
        deviceRect(logicalClip.x, logicalClip.y, logicalClip.width, logicalClip.height, scale_);
    const RECT clipRect{clip.x, clip.y, sumWithoutWrap(clip.x, clip.width),
                        sumWithoutWrap(clip.y, clip.height)};
    SetTextColor(dc_, RGB(colour.red, colour.green, colour.blue));
    ExtTextOutW(dc_, deviceCoordinate(x, scale_), deviceCoordinate(y, scale_), ETO_CLIPPED,
                &clipRect, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

}  // namespace tarvik
