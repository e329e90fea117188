#include "ui/main_window/changed_paint.h"

#include <algorithm>
#include <utility>

#include "ui/skin/device_scale.h"

namespace tarvik {

namespace {

std::int64_t right(const CanvasRect& r) {
    return std::int64_t{r.x} + r.width;
}
std::int64_t bottom(const CanvasRect& r) {
    return std::int64_t{r.y} + r.height;
}

// The common part of two rectangles, empty (width or height 0) if none.
CanvasRect common(const CanvasRect& a, const CanvasRect& b) {
    const std::int32_t left = std::max(a.x, b.x);
    const std::int32_t top = std::max(a.y, b.y);
    const std::int64_t r = std::min(right(a), right(b));
    const std::int64_t d = std::min(bottom(a), bottom(b));
    if (r <= left || d <= top) {
        return {};
    }
    return {left, top, static_cast<std::int32_t>(r - left), static_cast<std::int32_t>(d - top)};
}

bool isEmpty(const CanvasRect& r) {
    return r.width <= 0 || r.height <= 0;
}

// Marks the calls of each list that are in a longest sequence common to both
// (in the same order): a pixel that only such calls draw on comes out the same.
void markCommon(const std::vector<CanvasCall>& a, const std::vector<CanvasCall>& b,
                std::vector<bool>& inA, std::vector<bool>& inB) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::uint32_t> length((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
        return length[i * (m + 1) + j];
    };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (a[i] == b[j]) {
            inA[i++] = true;
            inB[j++] = true;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
}

}  // namespace

std::vector<CanvasRect> disjointRectangles(const std::vector<CanvasRect>& rects) {
    std::vector<std::int64_t> edges;
    for (const CanvasRect& r : rects) {
        if (!isEmpty(r)) {
            edges.push_back(r.y);
            edges.push_back(bottom(r));
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<CanvasRect> parts;
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
        const std::int64_t top = edges[band], end = edges[band + 1];
        spans.clear();
        for (const CanvasRect& r : rects) {
            if (!isEmpty(r) && r.y <= top && bottom(r) >= end) {
                spans.emplace_back(r.x, right(r));
            }
        }
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 0; i < spans.size();) {
            std::int64_t from = spans[i].first, to = spans[i].second;
            for (++i; i < spans.size() && spans[i].first <= to; ++i) {
                to = std::max(to, spans[i].second);
            }
            parts.push_back({static_cast<std::int32_t>(from), static_cast<std::int32_t>(top),
                             static_cast<std::int32_t>(to - from),
                             static_cast<std::int32_t>(end - top)});
        }
    }
    return parts;
}

void CallKeepingCanvas::keep(CanvasCall call) {
    calls_.push_back(std::move(call));
}

void CallKeepingCanvas::copyBlock(const DecodedImage& image, const CanvasRect& rect) {
    keep({CanvasCall::Kind::Copy, &image, 0, 0, rect, {}, {}, {}});
    if (!deferred_) {
        target_.copyBlock(image, rect);
    }
}

void CallKeepingCanvas::copyPlacedBlock(const DecodedImage& image, std::int32_t x, std::int32_t y,
                                        const CanvasRect& rect) {
    keep({CanvasCall::Kind::Placed, &image, x, y, rect, {}, {}, {}});
    if (!deferred_) {
        target_.copyPlacedBlock(image, x, y, rect);
    }
}

void CallKeepingCanvas::setFont(TextFont font) {
    keep({CanvasCall::Kind::Font, nullptr, 0, 0, {}, font, {}, {}});
    // Passed on at once either way: measureText asks the target.
    target_.setFont(font);
}

void CallKeepingCanvas::drawText(std::int32_t x, std::int32_t y, std::string_view utf8,
                                 TextColour colour, const CanvasRect& clip) {
    keep({CanvasCall::Kind::Text, nullptr, x, y, clip, {}, std::string(utf8), colour});
    if (!deferred_) {
        target_.drawText(x, y, utf8, colour, clip);
    }
}

bool CallKeepingCanvas::replaced(const CanvasRect& part) const {
    const double scale = target_.scale();
    const DeviceRect device = deviceRect(part.x, part.y, part.width, part.height, scale);
    for (const CanvasCall& call : calls_) {
        if (call.kind != CanvasCall::Kind::Copy && call.kind != CanvasCall::Kind::Placed) {
            continue;
        }
        const DecodedImage& image = *call.image;
        if (common(call.rect, part) != part ||
            image.pixels.size() !=
                static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
            continue;
        }
        // Where the image's corner lands on the canvas.
        const bool placed = call.kind == CanvasCall::Kind::Placed;
        const std::int64_t left = placed ? deviceCoordinate(call.x, scale) : 0;
        const std::int64_t top = placed ? deviceCoordinate(call.y, scale) : 0;
        if (device.x >= 0 && device.y >= 0 && left <= device.x && top <= device.y &&
            left + image.width >= std::int64_t{device.x} + device.width &&
            top + image.height >= std::int64_t{device.y} + device.height) {
            return true;
        }
    }
    return false;
}

void CallKeepingCanvas::drawChanges(const DecodedImage& page, const std::vector<CanvasCall>& last,
                                    bool lastComparable) {
    std::vector<bool> sameNow(calls_.size(), false), sameBefore(last.size(), false);
    if (lastComparable) {
        markCommon(calls_, last, sameNow, sameBefore);
    }
    std::vector<CanvasRect> changed;
    const auto note = [&](const std::vector<CanvasCall>& calls, const std::vector<bool>& same) {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (!same[i] && calls[i].kind != CanvasCall::Kind::Font) {
                changed.push_back(calls[i].rect);
            }
        }
    };
    note(calls_, sameNow);
    note(last, sameBefore);
    const std::vector<CanvasRect> parts = disjointRectangles(changed);
    for (const CanvasRect& part : parts) {
        if (!replaced(part)) {
            target_.copyBlock(page, part);
        }
    }
    for (const CanvasCall& call : calls_) {
        if (call.kind == CanvasCall::Kind::Font) {
            target_.setFont(call.font);
            continue;
        }
        for (const CanvasRect& part : parts) {
            const CanvasRect cut = common(call.rect, part);
            if (isEmpty(cut)) {
                continue;
            }
            switch (call.kind) {
                case CanvasCall::Kind::Copy:
                    target_.copyBlock(*call.image, cut);
                    break;
                case CanvasCall::Kind::Placed:
                    target_.copyPlacedBlock(*call.image, call.x, call.y, cut);
                    break;
                case CanvasCall::Kind::Text:
                    target_.drawText(call.x, call.y, call.text, call.colour, cut);
                    break;
                case CanvasCall::Kind::Font:
                    break;
            }
        }
    }
}

}  // namespace tarvik
