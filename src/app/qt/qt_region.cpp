#include "app/qt/qt_region.h"

#include <vector>

namespace tarvik {

QRegion qRegionFromSpans(const SpanRegion& region) {
    std::vector<QRect> rects;
    for (const PixelRect& rect : region.rectangles()) {
        rects.emplace_back(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    }
    QRegion result;
    if (!rects.empty()) {
        result.setRects(rects.data(), static_cast<int>(rects.size()));
    }
    return result;
}

}  // namespace tarvik
