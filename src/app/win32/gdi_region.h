// Window shapes as GDI regions, for SetWindowRgn.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "ui/skin/span_region.h"

namespace tarvik {

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using UniqueRegion = std::unique_ptr<std::remove_pointer_t<HRGN>, GdiObjectDeleter>;

// The same pixels as a GDI region (an empty region for an empty one); null
// only when GDI has no resources left. SetWindowRgn takes over the handle:
// call release() once it has succeeded.
UniqueRegion regionFromSpans(const SpanRegion& region);

}  // namespace tarvik
