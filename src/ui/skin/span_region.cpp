#include "ui/skin/span_region.h"

#include <algorithm>
#include <utility>

namespace tarvik {

namespace {

PixelRect normalized(PixelRect rect) {
    if (rect.right < rect.left) {
        std::swap(rect.left, rect.right);
    }
    if (rect.bottom < rect.top) {
        std::swap(rect.top, rect.bottom);
    }
    return rect;
}

// Sorted, disjoint, touching spans joined.
std::vector<PixelSpan> joined(const std::vector<PixelSpan>& spans) {
    std::vector<PixelSpan> out;
    for (const PixelSpan& span : spans) {
        if (span.left >= span.right) {
            continue;
        }
        if (!out.empty() && out.back().right >= span.left) {
            out.back().right = std::max(out.back().right, span.right);
        } else {
            out.push_back(span);
        }
    }
    return out;
}

// The symmetric difference of canonical spans and one more span: every edge
// toggles inside/outside, and two edges at the same place cancel.
std::vector<PixelSpan> xorSpan(const std::vector<PixelSpan>& spans, PixelSpan extra) {
    std::vector<std::int32_t> edges;
    edges.reserve(spans.size() * 2 + 2);
    for (const PixelSpan& span : spans) {
        edges.push_back(span.left);
        edges.push_back(span.right);
    }
    edges.push_back(extra.left);
    edges.push_back(extra.right);
    std::sort(edges.begin(), edges.end());
    std::vector<std::int32_t> toggles;
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i;
        while (j < edges.size() && edges[j] == edges[i]) {
            ++j;
        }
        if ((j - i) % 2 == 1) {
            toggles.push_back(edges[i]);
        }
        i = j;
    }
    std::vector<PixelSpan> out;
    for (std::size_t i = 0; i + 1 < toggles.size(); i += 2) {
        out.push_back({toggles[i], toggles[i + 1]});
    }
    return out;
}

}  // namespace

SpanRegion SpanRegion::rectangle(PixelRect rect) {
    SpanRegion region;
    region.xorRectangle(rect);
    return region;
}

void SpanRegion::xorRectangle(PixelRect rect) {
    rect = normalized(rect);
    if (rect.left == rect.right || rect.top == rect.bottom) {
        return;
    }
    // Cut the bands so that rect.top and rect.bottom fall on band edges, and
    // fill the gaps between rect.top and rect.bottom with empty bands.
    std::vector<SpanBand> bands;
    bands.reserve(bands_.size() + 4);
    std::int32_t covered = rect.top;  // rows of the rectangle handled so far
    const auto addGap = [&](std::int32_t until) {
        if (covered < until) {
            bands.push_back({covered, until, {}});
            covered = until;
        }
    };
    for (SpanBand& band : bands_) {
        if (band.bottom <= rect.top || band.top >= rect.bottom) {
            if (band.top >= rect.bottom) {
                addGap(rect.bottom);
            }
            bands.push_back(std::move(band));
            continue;
        }
        if (band.top < rect.top) {
            bands.push_back({band.top, rect.top, band.spans});
            band.top = rect.top;
        }
        addGap(band.top);
        const std::int32_t insideBottom = std::min(band.bottom, rect.bottom);
        bands.push_back({band.top, insideBottom, band.spans});
        covered = insideBottom;
        if (band.bottom > rect.bottom) {
            bands.push_back({rect.bottom, band.bottom, std::move(band.spans)});
        }
    }
    addGap(rect.bottom);
    for (SpanBand& band : bands) {
        if (band.top >= rect.top && band.bottom <= rect.bottom) {
            band.spans = xorSpan(band.spans, {rect.left, rect.right});
        }
    }
    // Drop empty bands and join neighbours that became equal.
    bands_.clear();
    for (SpanBand& band : bands) {
        if (band.spans.empty()) {
            continue;
        }
        bands_.push_back(std::move(band));
        mergeWithBandAbove(bands_.size() - 1);
    }
}

void SpanRegion::appendRow(std::int32_t y, const std::vector<PixelSpan>& spans) {
    std::vector<PixelSpan> row = joined(spans);
    if (row.empty()) {
        return;
    }
    bands_.push_back({y, y + 1, std::move(row)});
    mergeWithBandAbove(bands_.size() - 1);
}

void SpanRegion::mergeWithBandAbove(std::size_t index) {
    if (index == 0) {
        return;
    }
    SpanBand& above = bands_[index - 1];
    if (above.bottom == bands_[index].top && above.spans == bands_[index].spans) {
        above.bottom = bands_[index].bottom;
        bands_.erase(bands_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

bool SpanRegion::contains(std::int32_t x, std::int32_t y) const {
    const auto band =
        std::upper_bound(bands_.begin(), bands_.end(), y,
                         [](std::int32_t value, const SpanBand& b) { return value < b.bottom; });
    if (band == bands_.end() || y < band->top) {
        return false;
    }
    const auto span =
        std::upper_bound(band->spans.begin(), band->spans.end(), x,
                         [](std::int32_t value, const PixelSpan& s) { return value < s.right; });
    return span != band->spans.end() && x >= span->left;
}

std::vector<PixelRect> SpanRegion::rectangles() const {
    std::vector<PixelRect> rects;
    for (const SpanBand& band : bands_) {
        for (const PixelSpan& span : band.spans) {
            rects.push_back({span.left, band.top, span.right, band.bottom});
        }
    }
    return rects;
}

}  // namespace tarvik
