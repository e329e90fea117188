// The window's shape as Qt takes it.
#pragma once

#include <QRegion>

#include "ui/skin/span_region.h"

namespace tarvik {

// The same pixels as `region`, built from its banded rectangles in one call.
QRegion qRegionFromSpans(const SpanRegion& region);

}  // namespace tarvik
