#include "app/win32/gdi_region.h"

#include <algorithm>
#include <vector>

namespace tarvik {

namespace {

// ExtCreateRegion has refused very long rectangle lists on some Windows
// versions; a mask of fine detail is built from chunks and joined.
constexpr std::size_t kRectanglesPerChunk = 2000;

static_assert(sizeof(RGNDATAHEADER) % sizeof(RECT) == 0);
constexpr std::size_t kHeaderRects = sizeof(RGNDATAHEADER) / sizeof(RECT);

UniqueRegion regionOfRectangles(const PixelRect* first, std::size_t count) {
    // RECT storage keeps the rectangles after the header suitably aligned.
    std::vector<RECT> buffer(kHeaderRects + count);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    RECT* rects = buffer.data() + kHeaderRects;
    RECT bound{first->left, first->top, first->right, first->bottom};
    for (std::size_t i = 0; i < count; ++i) {
        const PixelRect& rect = first[i];
        rects[i] = RECT{rect.left, rect.top, rect.right, rect.bottom};
        bound.left = std::min(bound.left, static_cast<LONG>(rect.left));
        bound.top = std::min(bound.top, static_cast<LONG>(rect.top));
        bound.right = std::max(bound.right, static_cast<LONG>(rect.right));
        bound.bottom = std::max(bound.bottom, static_cast<LONG>(rect.bottom));
    }
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(count);
    data->rdh.nRgnSize = static_cast<DWORD>(count * sizeof(RECT));
    data->rdh.rcBound = bound;
    return UniqueRegion(ExtCreateRegion(
        nullptr, static_cast<DWORD>(sizeof(RGNDATAHEADER) + count * sizeof(RECT)), data));
}

}  // namespace

UniqueRegion regionFromSpans(const SpanRegion& region) {
    const std::vector<PixelRect> rects = region.rectangles();
    if (rects.empty()) {
        return UniqueRegion(CreateRectRgn(0, 0, 0, 0));
    }
    UniqueRegion whole;
    for (std::size_t start = 0; start < rects.size(); start += kRectanglesPerChunk) {
        const std::size_t count = std::min(kRectanglesPerChunk, rects.size() - start);
        UniqueRegion chunk = regionOfRectangles(rects.data() + start, count);
        if (!chunk) {
            return nullptr;
        }
        if (!whole) {
            whole = std::move(chunk);
        } else if (CombineRgn(whole.get(), whole.get(), chunk.get(), RGN_OR) == ERROR) {
            return nullptr;
        }
    }
    return whole;
}

}  // namespace tarvik
